#include "ui/widgets/ip_octet_edit.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QTimer>

IPOctetEdit::IPOctetEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(3);
    setValidator(new QIntValidator(0, 255, this));
    setAlignment(Qt::AlignCenter);
    setFixedWidth(40);
    setFrame(false);
    setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent;"
                                 " padding: 0px; min-height: 0px; }"));
    // Only what the user types moves the focus on; setting the text does not.
    connect(this, &QLineEdit::textEdited, this, &IPOctetEdit::on_text_edited);
}

void IPOctetEdit::on_text_edited(const QString &text)
{
    // Two digits from 26 up leave no third digit that stays within 255.
    if (text.size() >= 3 || (text.size() == 2 && text.toInt() >= 26))
        Q_EMIT next_field();
}

void IPOctetEdit::keyPressEvent(QKeyEvent *event)
{
    const bool plain = !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier));
    if (event->key() == Qt::Key_Left && plain && cursorPosition() == 0) {
        Q_EMIT prev_field();
        return;
    }
    if (event->key() == Qt::Key_Right && plain && cursorPosition() == text().size()) {
        Q_EMIT next_field();
        return;
    }
    if (event->key() == Qt::Key_Backspace && text().isEmpty()) {
        Q_EMIT prev_field();
        return;
    }
    if (event->text() == QLatin1String(".")) {
        Q_EMIT next_field();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void IPOctetEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // After the event: a mouse press that gave the focus would clear the selection again.
    QTimer::singleShot(0, this, &QLineEdit::selectAll);
}
