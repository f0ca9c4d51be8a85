#include "ui/statusbar/main_status_bar.h"

#include "ui/skin/skin_manager.h"

#include <QFrame>
#include <QLabel>

MainStatusBar::MainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    // Every sheet goes on before its label is measured, so no label is laid out twice.
    apply_bar_style();
    m_connection = add_label(QStringLiteral("● 未连接"), 100, true, connection_token());
    m_connection->setCursor(Qt::PointingHandCursor);
    m_connection->setToolTip(QStringLiteral("点击连接设备"));
    const QString secondary = QStringLiteral("fg_secondary");
    m_position = add_label(QStringLiteral("行 1, 列 1"), 85, true, secondary);
    m_position->setCursor(Qt::PointingHandCursor);
    m_position->setToolTip(QStringLiteral("跳转到行 (⌘G)"));
    m_encoding = add_label(QStringLiteral("UTF-8"), 50, true, secondary);
    m_language = add_label(QStringLiteral("Lua"), 40, false, secondary);
    addWidget(new QLabel(this), 1);

    skin_manager().add_listener(this, [this]() { apply_style(); });
}

MainStatusBar::~MainStatusBar()
{
    skin_manager().remove_listener(this);
}

QLabel *MainStatusBar::add_label(const QString &text, int min_width, bool separator,
                                 const QString &colour_token)
{
    auto *label = new QLabel(text, this);
    label->setMinimumWidth(min_width);
    label->setStyleSheet(label_style(colour_token));
    addWidget(label);
    if (separator) {
        // Coloured by the bar's own sheet, which is rebuilt on every theme switch.
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("StatusBarSeparator"));
        line->setFixedWidth(1);
        addWidget(line);
    }
    return label;
}

void MainStatusBar::show_message(const QString &text, int timeout_ms)
{
    showMessage(text, std::max(0, timeout_ms));
}

void MainStatusBar::set_status(const QString &text, int timeout_ms)
{
    showMessage(text, std::max(0, timeout_ms));
}

void MainStatusBar::set_connection_status(bool connected, const QString &device)
{
    m_connected = connected;
    if (connected)
        m_connection->setText(device.isEmpty() ? QStringLiteral("● 已连接")
                                               : QStringLiteral("● ") + device);
    else
        m_connection->setText(QStringLiteral("● 未连接"));
    apply_style();
}

void MainStatusBar::update_editor_position(int line, int col)
{
    m_position->setText(QStringLiteral("行 %1, 列 %2").arg(line + 1).arg(col + 1));
}

void MainStatusBar::set_encoding(const QString &text)
{
    m_encoding->setText(text);
}

void MainStatusBar::set_language(const QString &text)
{
    m_language->setText(text);
}

void MainStatusBar::apply_bar_style()
{
    setStyleSheet(
        QStringLiteral("QStatusBar { background-color: %1; border-top: 1px solid %2; }"
                       "QStatusBar::item { border: none; }"
                       "#StatusBarSeparator { background-color: %2; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("border"))));
}

QString MainStatusBar::connection_token() const
{
    return m_connected ? QStringLiteral("status_connected") : QStringLiteral("status_disconnected");
}

QString MainStatusBar::label_style(const QString &colour_token)
{
    return QStringLiteral(
               "QLabel { padding: 0 6px; color: %1; font-size: 11px; background: transparent; }")
        .arg(get_color(colour_token));
}

void MainStatusBar::apply_style()
{
    apply_bar_style();
    const QString secondary = QStringLiteral("fg_secondary");
    m_position->setStyleSheet(label_style(secondary));
    m_encoding->setStyleSheet(label_style(secondary));
    m_language->setStyleSheet(label_style(secondary));
    m_connection->setStyleSheet(label_style(connection_token()));
}
