/*
 * Routes device log lines and the program's own messages into one text view with three switchable
 * device views. Stream signals (per kind, or raw in injection mode) and the nlog/syslog/print_log
 * calls all end in add_prepared, which stamps the time, draws the line only if its view is shown,
 * otherwise counts it on that view's button, and always appends it to the view's store. set_mode
 * redraws the text view from the chosen store, so log() and its level helpers, which write to the
 * text view alone, are lost on a switch or clear. update_status keeps the status label and the
 * receive/stop buttons in step with the stream and the nLog server.
 */
#include "ui/modules/panels/log_panel.h"

#include "core/config.h"
#include "core/log_text.h"
#include "network/device_client.h"
#include "network/log_message.h"
#include "network/nlog_server.h"
#include "network/syslog_client.h"
#include "ui/modules/panels/log_levels.h"
#include "ui/modules/panels/log_search_bar.h"
#include "ui/modules/panels/log_text_view.h"
#include "ui/skin/styles.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString INFO = QStringLiteral("info");
// The skin names no accent colour; the focus colour serves.
const QString ACCENT_TOKEN = QStringLiteral("border_focus");
// The status is read again this long after a receive request, whether or not the stream has
// reported connecting by then.
constexpr int RECEIVE_SETTLE_MS = 500;
// Pixels between the find bar's top-right corner and the panel's right edge and top.
constexpr int SEARCH_BAR_RIGHT = 8;
constexpr int SEARCH_BAR_TOP = 38;

// Indexed by Mode value, so the order must stay nLog, syslog, print to match MODE_NLOG = 0,
// MODE_SYSLOG = 1 and MODE_PRINT = 2.
const std::array<const char *, 3> VIEW_NAMES{"nLog", "syslog", "print"};

// NoFocus keeps a click from taking keyboard focus away from the text view or the find input.
QPushButton *fixed_button(const QString &text, int width, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFixedWidth(width);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

LogPanel::LogPanel(QWidget *parent, SyslogClient *stream, NLogServer *nlog_server)
    : ThemedWidget(parent), m_stream(stream ? stream : &get_syslog_client()),
      m_nlog(nlog_server ? nlog_server : &get_nlog_server())
{
    // The toolbar comes first because style_toolbar and update_status below need its widgets; the
    // view must exist before feed_from_stream, since stream lines are drawn into it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = build_toolbar();
    column->addWidget(m_toolbar);

    m_view = new LogTextView(this);
    column->addWidget(m_view, 1);
    // A clear from the view also empties the shown view's store, not just its text.
    connect(m_view, &LogTextView::clear_requested, this, &LogPanel::clear);
    connect(m_view, &LogTextView::location_activated, this, &LogPanel::location_activated);

    feed_from_stream();
    // Only the syslog view's status and buttons depend on the stream; set_mode refreshes them when
    // that view is shown later.
    connect(m_stream, &SyslogClient::connected, this, [this] {
        if (m_mode == MODE_SYSLOG)
            update_status();
    });
    connect(m_stream, &SyslogClient::disconnected, this, [this] {
        if (m_mode == MODE_SYSLOG)
            update_status();
    });

    // The text view has taken the theme by itself; the find bar is made when first opened.
    style_toolbar();
    update_status();
}

LogSearchBar *LogPanel::search_bar()
{
    // The bar is a child of the panel, not of its layout, so it floats over the view; it searches
    // m_view. Its colours are set here because on_theme_changed recolours it only once it exists.
    if (!m_search) {
        m_search = new LogSearchBar(m_view, this);
        connect(m_search, &LogSearchBar::closed, this,
                [this] { m_search_toggle->setChecked(false); });
        colour_search_bar();
    }
    return m_search;
}

QWidget *LogPanel::build_toolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("LogToolbar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    // Button ids are the Mode values, so idClicked hands the mode straight to set_mode.
    m_views = new QButtonGroup(this);
    m_views->setExclusive(true);
    // Assumes the modes are the contiguous range 0..2.
    for (int mode = MODE_NLOG; mode <= MODE_PRINT; ++mode) {
        auto *button = new QPushButton(QString::fromLatin1(VIEW_NAMES[size_t(mode)]), bar);
        // At least 60 wide; wider while it counts unseen lines.
        button->setMinimumWidth(60);
        button->setFocusPolicy(Qt::NoFocus);
        // The toolbar sheet selects these buttons by this name.
        button->setObjectName(QStringLiteral("LogViewButton"));
        button->setCheckable(true);
        // Matches m_mode's initial MODE_NLOG.
        button->setChecked(mode == MODE_NLOG);
        m_views->addButton(button, mode);
        row->addWidget(button);
    }
    connect(m_views, &QButtonGroup::idClicked, this, &LogPanel::set_mode);

    m_status = new QLabel(bar);
    m_status->setFixedWidth(80);
    row->addWidget(m_status);

    // At most one of the two is visible, and only in the syslog view; update_status decides which.
    m_receive = fixed_button(QStringLiteral("接收"), 50, bar);
    m_stop = fixed_button(QStringLiteral("停止"), 50, bar);
    row->addWidget(m_receive);
    row->addWidget(m_stop);
    connect(m_receive, &QPushButton::clicked, this, &LogPanel::receive_stream);
    connect(m_stop, &QPushButton::clicked, this, &LogPanel::stop_stream);
    row->addStretch(1);

    m_search_toggle = fixed_button(QStringLiteral("🔍"), 32, bar);
    m_search_toggle->setToolTip(QStringLiteral("查找日志"));
    m_search_toggle->setCheckable(true);
    connect(m_search_toggle, &QPushButton::clicked, this, &LogPanel::toggle_search);
    row->addWidget(m_search_toggle);

    // Checked means auto-scroll is on; the text names what the next click does.
    m_scroll = fixed_button(QStringLiteral("停止滚动"), 80, bar);
    m_scroll->setCheckable(true);
    m_scroll->setChecked(true);
    connect(m_scroll, &QPushButton::toggled, this, &LogPanel::set_auto_scroll);
    row->addWidget(m_scroll);

    m_clear = fixed_button(QStringLiteral("清空"), 60, bar);
    connect(m_clear, &QPushButton::clicked, this, &LogPanel::clear);
    row->addWidget(m_clear);
    return bar;
}

void LogPanel::feed_from_stream()
{
    // Drops are counted in both log modes; the next line that does arrive writes the note.
    connect(m_stream, &SyslogClient::messages_dropped, this,
            [this](qint64 count) { m_dropped += count; });
    // In injection mode only the raw signal is connected, so every stream line lands in the syslog
    // view.
    if (config().log_mode() == QLatin1String("injection")) {
        // The nLog and print views are fed by the nLog server through the window.
        connect(m_stream, &SyslogClient::log_received, this, &LogPanel::stream_raw);
        return;
    }
    connect(m_stream, &SyslogClient::syslog_received, this,
            [this](const QString &message, const QString &level) {
                stream_entry(MODE_SYSLOG, message, level);
            });
    connect(m_stream, &SyslogClient::print_received, this,
            [this](const QString &message, const QString &level) {
                stream_entry(MODE_PRINT, message, level);
            });
    connect(m_stream, &SyslogClient::nlog_received, this,
            [this](const QString &message, const QString &level) {
                stream_entry(MODE_NLOG, message, level);
            });
}

QString LogPanel::dropped_note(qint64 count)
{
    return QStringLiteral("已丢弃 %1 行日志").arg(count);
}

void LogPanel::stream_entry(int mode, const QString &message, const QString &level)
{
    // The gap is said where it is: before the first line that made it through.
    if (m_dropped > 0)
        add_prepared(mode, dropped_note(std::exchange(m_dropped, 0)), QStringLiteral("warn"));
    add_entry(mode, message, level);
}

// The note is already display text, so it goes through add_prepared without preparation.
void LogPanel::stream_raw(const QString &raw)
{
    if (m_dropped > 0)
        add_prepared(MODE_SYSLOG, dropped_note(std::exchange(m_dropped, 0)),
                     QStringLiteral("warn"));
    // One line, as received: no layout, no escapes; line breaks between members become spaces.
    QString line = log_text::cap(raw);
    // The Unicode line and paragraph separators are replaced too, so one message stays one line in
    // the view.
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    // The level is parsed from the whole raw message, not from the capped line.
    add_prepared(MODE_SYSLOG, line, parse_log_message(raw).level);
}

QPushButton *LogPanel::view_button(int mode) const
{
    return qobject_cast<QPushButton *>(m_views->button(mode));
}

QString LogPanel::now()
{
    // Reading the wall clock is cheap; turning it into local time is not, so that is done once
    // per second however many lines arrive.
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms / 1000;
    // m_stamped_second starts at -1, so the first call always formats. Every call within the same
    // second returns the cached text, e.g. 12:00:05.010 and 12:00:05.990 both give "12:00:05".
    if (second != m_stamped_second) {
        m_stamped_second = second;
        m_stamp = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("HH:mm:ss"));
    }
    return m_stamp;
}

void LogPanel::add_entry(int mode, const QString &message, const QString &level)
{
    add_prepared(mode, log_text::prepare(message), level);
}

// A line in a hidden view is not drawn; it raises that view's unseen count, and the error flag
// stays set until the view is shown. It is stored either way, so set_mode can draw it later. Both
// signals fire for every device line, drop notes included.
void LogPanel::add_prepared(int mode, const QString &shown, const QString &level)
{
    LogEntry entry{now(), shown, log_levels::from_name(level)};
    const bool error = entry.level == log_levels::Error;
    if (mode == m_mode) {
        m_view->append_line(entry.time, entry.message, entry.level);
    } else {
        ++m_unseen[size_t(mode)];
        m_unseen_error[size_t(mode)] = m_unseen_error[size_t(mode)] || error;
        update_view_button(mode);
    }
    // Moved last, since the view and the counters have already read from it.
    m_stores[size_t(mode)].add(std::move(entry));
    Q_EMIT device_line_added(mode, shown, level);
    Q_EMIT log_added(shown);
    // One switch per run: the flag is cleared by the first error even when it arrives in the shown
    // view. After begin_run, an error in print while nLog is shown switches to print, and a later
    // error in syslog does not switch.
    if (error && m_switch_on_error) {
        m_switch_on_error = false;
        if (mode != m_mode)
            set_mode(mode);
    }
}

void LogPanel::begin_run()
{
    m_switch_on_error = true;
}

void LogPanel::update_view_button(int mode)
{
    QPushButton *button = view_button(mode);
    if (!button)
        return;
    const int count = m_unseen[size_t(mode)];
    const QString name = QString::fromLatin1(VIEW_NAMES[size_t(mode)]);
    // Examples: 0 unseen gives "nLog", 12 gives "nLog (12)", and 10000 gives "nLog (9999+)".
    const QString shown_count = count > 9999 ? QStringLiteral("9999+") : QString::number(count);
    button->setText(count == 0 ? name : QStringLiteral("%1 (%2)").arg(name, shown_count));
    const bool error = m_unseen_error[size_t(mode)];
    // The button is repolished only when the flag flips, not for every counted line.
    if (button->property("unseen_error").toBool() != error) {
        button->setProperty("unseen_error", error);
        // The sheet's rule for the property is matched again.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
}

void LogPanel::nlog(const QString &message, const QString &level)
{
    add_entry(MODE_NLOG, message, level);
}

void LogPanel::syslog(const QString &message, const QString &level)
{
    add_entry(MODE_SYSLOG, message, level);
}

void LogPanel::print_log(const QString &message, const QString &level)
{
    add_entry(MODE_PRINT, message, level);
}

void LogPanel::log(const QString &message, const QString &level)
{
    // Not stored and not counted as unseen, and no device_line_added is emitted.
    const QString text = log_text::prepare(message);
    m_view->append_line(now(), text, log_levels::from_name(level));
    Q_EMIT log_added(text);
}

void LogPanel::info(const QString &message)
{
    log(message, INFO);
}

void LogPanel::warn(const QString &message)
{
    log(message, QStringLiteral("warn"));
}

void LogPanel::error(const QString &message)
{
    log(message, QStringLiteral("error"));
}

void LogPanel::debug(const QString &message)
{
    log(message, QStringLiteral("debug"));
}

void LogPanel::success(const QString &message)
{
    log(message, QStringLiteral("success"));
}

void LogPanel::append_lua_output(const QString &text)
{
    info(text);
}

void LogPanel::connect_syslog(const QString &ip)
{
    m_stream->connect_to_device(ip);
}

void LogPanel::disconnect_syslog()
{
    m_stream->disconnect();
}

void LogPanel::clear()
{
    // Only the shown view's store is emptied; the other stores and unseen counts are left as they
    // are.
    m_stores[size_t(m_mode)].clear();
    m_view->clear_lines();
    // The bar's match offsets pointed into the removed text.
    if (m_search)
        m_search->reset();
}

void LogPanel::set_mode(int mode)
{
    // Ids from the button group are always in range, but set_mode is also called from code.
    if (mode < MODE_NLOG || mode > MODE_PRINT)
        return;
    m_mode = mode;
    // Keeps the button group in step when the switch comes from code, e.g. on an error.
    if (QAbstractButton *button = m_views->button(mode))
        button->setChecked(true);
    m_unseen[size_t(mode)] = 0;
    m_unseen_error[size_t(mode)] = false;
    update_view_button(mode);
    // An open bar's matches refer to the text about to be replaced.
    if (m_search && m_search->isVisible())
        m_search->reset();
    // The view is rebuilt from the store alone, so messages written by log() are dropped here.
    m_view->clear_lines();
    for (const LogEntry &entry : m_stores[size_t(mode)].entries())
        m_view->append_line(entry.time, entry.message, entry.level);
    update_status();
}

QString LogPanel::shown_text() const
{
    m_view->flush();
    return m_view->toPlainText();
}

bool LogPanel::auto_scroll() const
{
    return m_view->auto_scroll();
}

void LogPanel::set_auto_scroll(bool on)
{
    // setChecked with the state the button already has emits no toggled, so calling this from the
    // button's own toggle does not loop.
    m_view->set_auto_scroll(on);
    m_scroll->setChecked(on);
    m_scroll->setText(on ? QStringLiteral("停止滚动") : QStringLiteral("自动滚动"));
}

void LogPanel::set_status(const QString &text, const QString &color_token)
{
    m_status->setText(text);
    // The token is kept so on_theme_changed can look up the new theme's colour for it.
    m_status_color = color_token;
    m_status->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                                .arg(get_color(color_token)));
}

void LogPanel::update_status()
{
    const bool syslog_view = m_mode == MODE_SYSLOG;
    const bool streaming = m_stream->is_connected();
    m_receive->setVisible(syslog_view && !streaming);
    m_stop->setVisible(syslog_view && streaming);
    switch (m_mode) {
    case MODE_NLOG:
        // A running nLog server shows its port in green, e.g. ":9000"; the print view shows no
        // status.
        if (m_nlog->is_running())
            set_status(QStringLiteral(":%1").arg(m_nlog->port()), QStringLiteral("log_success"));
        else
            set_status(QStringLiteral("未启动"), QStringLiteral("fg_secondary"));
        break;
    case MODE_SYSLOG:
        if (streaming)
            set_status(QStringLiteral("已连接"), QStringLiteral("log_success"));
        else
            set_status(QStringLiteral("未连接"), QStringLiteral("fg_secondary"));
        break;
    default:
        set_status(QString(), QStringLiteral("fg_secondary"));
        break;
    }
}

void LogPanel::receive_stream()
{
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    // Both a connected device client and its device info are needed for the address; otherwise a
    // warning goes to the syslog view, which is the one shown when this button is visible.
    if (!client.is_connected() || !device) {
        syslog(QStringLiteral("请先连接设备"), QStringLiteral("warn"));
        return;
    }
    m_stream->connect_to_device(device->ip);
    // The connected signal also refreshes the status; this delayed read covers a connection
    // attempt that reports nothing.
    QTimer::singleShot(RECEIVE_SETTLE_MS, this, &LogPanel::update_status);
}

void LogPanel::stop_stream()
{
    m_stream->disconnect();
    // The status is read at once rather than waiting for the stream's disconnected signal.
    update_status();
}

void LogPanel::toggle_search()
{
    // Makes sure m_search exists before it is used.
    search_bar();
    if (m_search->isVisible()) {
        m_search->close_bar();
        // Clearing the input runs search() with empty text through textChanged, leaving no matches
        // for the next open.
        m_search->input()->clear();
        m_search->reset();
        return;
    }
    place_search_bar();
    m_search->open();
    // A click has already checked the button; when this is called from code, nothing has, so the
    // state is set here.
    m_search_toggle->setChecked(true);
}

void LogPanel::place_search_bar()
{
    // adjustSize first, so width() is the bar's current size. For a panel 600 wide and a bar 400
    // wide, x = 600 - 400 - 8 = 192.
    m_search->adjustSize();
    m_search->move(width() - m_search->width() - SEARCH_BAR_RIGHT, SEARCH_BAR_TOP);
}

void LogPanel::resizeEvent(QResizeEvent *event)
{
    ThemedWidget::resizeEvent(event);
    // Keeps the open bar anchored to the top right as the panel resizes.
    if (m_search && m_search->isVisible())
        place_search_bar();
}

void LogPanel::on_theme_changed()
{
    style_toolbar();
    m_view->apply_theme();
    if (m_search)
        colour_search_bar();
    // Writes the same text again so the stored token is resolved in the new theme's colour.
    set_status(m_status->text(), m_status_color);
}

void LogPanel::colour_search_bar()
{
    m_search->set_colors(get_color(QStringLiteral("fg_secondary")),
                         get_color(QStringLiteral("border")), get_color(ACCENT_TOKEN));
}

void LogPanel::style_toolbar()
{
    // On the toolbar alone: a sheet on the panel would be matched against the text view too.
    const QString accent = get_color(ACCENT_TOKEN);
    // The unseen_error rule matches the property that update_view_button sets. A flagged button is
    // never the checked one, because set_mode clears the flag of the view it shows.
    m_toolbar->setStyleSheet(
        get_button_style(QStringLiteral("text")) +
        QStringLiteral("QWidget#LogToolbar { background-color: %1; }"
                       "QPushButton#LogViewButton { background: transparent; border: none;"
                       " border-bottom: 2px solid transparent; color: %2; padding: 4px 8px; }"
                       "QPushButton#LogViewButton:checked { color: %3;"
                       " border-bottom: 2px solid %4; }"
                       "QPushButton#LogViewButton[unseen_error=\"true\"] { color: %5; }")
            .arg(get_color(QStringLiteral("bg_secondary")),
                 get_color(QStringLiteral("fg_secondary")),
                 get_color(QStringLiteral("fg_primary")), accent,
                 get_color(QStringLiteral("log_error"))));
}
