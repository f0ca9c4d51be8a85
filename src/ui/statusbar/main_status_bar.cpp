/*
 * Builds the bottom status bar: four labels for connection, editor position, encoding and
 * language, a one-pixel separator after the first three, and a blank label that takes the spare
 * width. Setters change label text; the connection label's colour depends on m_connected, so
 * set_connection_status restyles when that state flips, and the skin manager listener restyles on
 * each theme change. A filter on the connection label turns a left click into connection_clicked.
 */
#include "ui/statusbar/main_status_bar.h"

#include "ui/skin/skin_manager.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QString CONNECTION_LABEL = QStringLiteral("StatusConnection");
const QString INFO_LABEL = QStringLiteral("StatusInfo");
} // namespace

MainStatusBar::MainStatusBar(QWidget *parent) : QStatusBar(parent)
{
    // One sheet on the bar styles the labels and separators: it is in place before any of them
    // is measured, so none is laid out twice, and a theme switch restyles them all at once.
    apply_style();
    m_connection = add_label(QStringLiteral("● 未连接"), 100, true, CONNECTION_LABEL);
    m_connection->setCursor(Qt::PointingHandCursor);
    m_connection->setToolTip(QStringLiteral("点击连接设备"));
    m_connection->installEventFilter(this);
    m_position = add_label(QStringLiteral("行 1, 列 1"), 85, true, INFO_LABEL);
    m_position->setCursor(Qt::PointingHandCursor);
    m_position->setToolTip(QStringLiteral("跳转到行 (⌘G)"));
    m_encoding = add_label(QStringLiteral("UTF-8"), 50, true, INFO_LABEL);
    m_language = add_label(QStringLiteral("Lua"), 40, false, INFO_LABEL);
    // The empty label's stretch of 1 absorbs the extra width, so the labels above keep their
    // minimum widths on the left.
    addWidget(new QLabel(this), 1);

    skin_manager().add_listener(this, [this]() { apply_style(); });
}

MainStatusBar::~MainStatusBar()
{
    // The listener was registered under this, so removing it here drops the lambda that captures
    // this before the bar is gone.
    skin_manager().remove_listener(this);
}

QLabel *MainStatusBar::add_label(const QString &text, int min_width, bool separator,
                                 const QString &object_name)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(object_name);
    label->setMinimumWidth(min_width);
    addWidget(label);
    if (separator) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("StatusBarSeparator"));
        line->setFixedWidth(1);
        addWidget(line);
    }
    return label;
}

bool MainStatusBar::eventFilter(QObject *watched, QEvent *event)
{
    // Only a left-button release inside the label counts, so a press dragged off the label does
    // nothing; the event is consumed and the label never sees it.
    if (watched == m_connection && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
        m_connection->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        Q_EMIT connection_clicked();
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

void MainStatusBar::show_message(const QString &text, int timeout_ms)
{
    // Negative timeouts become 0, which QStatusBar treats as keeping the message until it is
    // replaced or cleared.
    showMessage(text, std::max(0, timeout_ms));
}

void MainStatusBar::set_status(const QString &text, int timeout_ms)
{
    showMessage(text, std::max(0, timeout_ms));
}

void MainStatusBar::set_connection_status(bool connected, const QString &device)
{
    const bool changed = connected != m_connected;
    m_connected = connected;
    if (connected)
        m_connection->setText(device.isEmpty() ? QStringLiteral("● 已连接")
                                               : QStringLiteral("● ") + device);
    else
        m_connection->setText(QStringLiteral("● 未连接"));
    // Text changes need no new sheet; only a flip of the state changes the label colour.
    if (changed)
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

void MainStatusBar::apply_style()
{
    const QString label = QStringLiteral(
        "QLabel#%1 { padding: 0 6px; color: %2; font-size: 11px; background: transparent; }");
    // arg with two strings fills every %1 and %2, so %2 colours both the top border and the
    // separators; the label rule is then added once for each object name.
    setStyleSheet(
        QStringLiteral("QStatusBar { background-color: %1; border-top: 1px solid %2; }"
                       "QStatusBar::item { border: none; }"
                       "#StatusBarSeparator { background-color: %2; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("border"))) +
        label.arg(INFO_LABEL, get_color(QStringLiteral("fg_secondary"))) +
        label.arg(CONNECTION_LABEL,
                  get_color(m_connected ? QStringLiteral("status_connected")
                                        : QStringLiteral("status_disconnected"))));
}
