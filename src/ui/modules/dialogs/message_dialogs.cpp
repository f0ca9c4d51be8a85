/*
 * Implements the themed boxes. MessageDialog puts an icon label beside a wrapped, selectable
 * plain-text message above a right-aligned OK button. AboutDialog centers the name with the
 * version, the description and OK. Both take their colors in on_theme_changed, which their
 * constructors call once. The free functions build a box on the stack and run it with exec(), so
 * each call blocks until the box closes; ask_text does the same with a QInputDialog.
 */
#include "ui/modules/dialogs/message_dialogs.h"

#include "ui/modules/dialogs/message_dialog.h"
#include "ui/skin/skin_manager.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Reads the current theme's colors on each call, so calling it again after a theme change picks up
// the new ones.
QString message_ok_button_style()
{
    return QStringLiteral("QPushButton { background-color: %1; color: #FFFFFF; border: none;"
                          " border-radius: 4px; padding: 8px 16px; }"
                          "QPushButton:hover { background-color: %2; }")
        .arg(get_color(QStringLiteral("btn_primary_bg")),
             get_color(QStringLiteral("btn_primary_hover")));
}

MessageDialog::MessageDialog(QWidget *parent, const QString &title, const QString &icon,
                             const QString &message)
    : ThemedDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(300);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *row = new QHBoxLayout;
    m_icon = new QLabel(icon, this);
    QFont icon_font = m_icon->font();
    // The icon is text, so its font is enlarged to 24 pixels.
    icon_font.setPixelSize(24);
    m_icon->setFont(icon_font);
    m_icon->setAlignment(Qt::AlignTop);
    row->addWidget(m_icon);
    m_message = new QLabel(message, this);
    // Messages carry names of files and what scripts pass, never markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    // Selectable, so the message can be copied.
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_message, 1);
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setFixedWidth(80);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    on_theme_changed();
}

QString MessageDialog::message() const
{
    return m_message->text();
}

void MessageDialog::on_theme_changed()
{
    m_message->setStyleSheet(
        QStringLiteral("color: %1;").arg(get_color(QStringLiteral("fg_primary"))));
    m_ok->setStyleSheet(message_ok_button_style());
}

AboutDialog::AboutDialog(QWidget *parent, const QString &app_name, const QString &version,
                         const QString &description)
    : ThemedDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 ") + app_name);
    setModal(true);
    setFixedSize(320, 180);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    // The name and version are joined as given and shown as plain text.
    m_title = new QLabel(app_name + QLatin1Char(' ') + version, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);
    m_description = new QLabel(description, this);
    m_description->setTextFormat(Qt::PlainText);
    m_description->setAlignment(Qt::AlignCenter);
    m_description->setWordWrap(true);
    layout->addWidget(m_description);
    layout->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setFixedWidth(80);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
    on_theme_changed();
}

void AboutDialog::on_theme_changed()
{
    m_title->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: bold;")
                               .arg(get_color(QStringLiteral("fg_primary"))));
    m_description->setStyleSheet(
        QStringLiteral("color: %1;").arg(get_color(QStringLiteral("fg_secondary"))));
    m_ok->setStyleSheet(message_ok_button_style());
}

namespace {
// The box lives on the stack and is destroyed as soon as exec() returns.
void run_box(QWidget *parent, const QString &title, const QString &icon, const QString &message)
{
    MessageDialog box(parent, title, icon, message);
    box.exec();
}
} // namespace

void show_info(QWidget *parent, const QString &title, const QString &message)
{
    run_box(parent, title, QStringLiteral("ℹ️"), message);
}

void show_warning(QWidget *parent, const QString &title, const QString &message)
{
    run_box(parent, title, QStringLiteral("⚠️"), message);
}

void show_error(QWidget *parent, const QString &title, const QString &message)
{
    run_box(parent, title, QStringLiteral("❌"), message);
}

std::optional<QString> ask_text(QWidget *parent, const QString &title, const QString &label,
                                const QString &text)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    // Every label the input dialog has created is set to plain text, so the caller's label is
    // never read as markup.
    for (QLabel *shown : dialog.findChildren<QLabel *>())
        shown->setTextFormat(Qt::PlainText);
    // Any result other than Accepted, such as closing the window, gives nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

void show_about(QWidget *parent, const QString &app_name, const QString &version,
                const QString &description)
{
    AboutDialog box(parent, app_name, version, description);
    box.exec();
}
