/*
 * Implements a prompt with a label naming the allowed range, a field restricted by an int
 * validator, and Go and Cancel buttons. set_max_line keeps the validator range, the label and
 * m_max_line in agreement. go() parses the field again and emits goto_line, then accepts, only for
 * a line within 1..m_max_line.
 */
#include "ui/modules/dialogs/goto_line_dialog.h"

#include "ui/modules/dialogs/form_dialog_style.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GotoLineDialog::GotoLineDialog(int current_line, int max_line, QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowTitle(QStringLiteral("跳转到行"));
    setFixedSize(300, 120);

    auto *rows = new QVBoxLayout(this);
    rows->setSpacing(12);
    m_label = new QLabel(this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("lineEdit"));
    // The validator's range is set by set_max_line, called at the end of the constructor.
    m_validator = new QIntValidator(this);
    m_field->setValidator(m_validator);
    rows->addWidget(m_label);
    rows->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *go_button = new QPushButton(QStringLiteral("跳转"), this);
    go_button->setObjectName(QStringLiteral("primaryButton"));
    go_button->setFixedWidth(80);
    go_button->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setFixedWidth(80);
    cancel->setAutoDefault(false);
    buttons->addWidget(go_button);
    buttons->addWidget(cancel);
    rows->addLayout(buttons);

    // Return in the field reaches the default button.
    connect(go_button, &QPushButton::clicked, this, &GotoLineDialog::go);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    set_max_line(max_line);
    set_current_line(current_line);
    on_theme_changed();
}

void GotoLineDialog::set_max_line(int max_line)
{
    // A max of 0 or less becomes 1, so the range is never empty; a max of 0 shows "1 - 1".
    m_max_line = qMax(1, max_line);
    m_validator->setRange(1, m_max_line);
    m_label->setText(QStringLiteral("输入行号 (1 - %1):").arg(m_max_line));
}

void GotoLineDialog::set_current_line(int line)
{
    m_field->setText(QString::number(line));
    m_field->selectAll();
}

void GotoLineDialog::go()
{
    bool ok = false;
    const int line = m_field->text().trimmed().toInt(&ok);
    // The validator still lets through intermediate input such as an empty field, so the range is
    // checked again here.
    if (!ok || line < 1 || line > m_max_line)
        return;
    Q_EMIT goto_line(line);
    accept();
}

void GotoLineDialog::on_theme_changed()
{
    // Tighter field and button paddings, and a 14 px field font.
    setStyleSheet(form_dialog_style(QStringLiteral("6px 10px"), QStringLiteral("6px 12px"), 14));
}
