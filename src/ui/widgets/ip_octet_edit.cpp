#include "ui/widgets/ip_octet_edit.h"

#include <QRegularExpressionValidator>
#include <QKeyEvent>
#include <QTimer>

#include <utility>

IPOctetEdit::IPOctetEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(3);
    // 0 to 255 without leading zeros. An integer validator would let 256..999 stand as input
    // still being typed, and the field would read an address no device can have.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])?")), this));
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
    if (text.size() >= 3 || (text.size() == 2 && text.toInt() >= 26)) {
        m_moved_on_by_typing = true;
        Q_EMIT next_field();
    }
}

void IPOctetEdit::keyPressEvent(QKeyEvent *event)
{
    m_moved_on_by_typing = false;
    const bool swallow_dot = std::exchange(m_swallow_dot, false);
    if (swallow_dot && event->text() == QLatin1String(".")) {
        event->accept();
        return;
    }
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
