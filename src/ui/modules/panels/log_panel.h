#pragma once

#include "ui/base/themed_widget.h"
#include "ui/modules/panels/log_store.h"

#include <QString>

#include <array>

class LogSearchBar;
class LogTextView;
class NLogServer;
class QButtonGroup;
class QLabel;
class QPushButton;
class SyslogClient;

// The log under the script editor. Three device views (nLog, syslog, print), each with a store
// of its own, fed by the device's log stream or, in the "injection" log mode, partly by the
// nLog server through the window; and the program's own messages (info, warn, error, debug,
// success), which go to the view shown and into no store. Per-view clearing, auto-scroll, a
// floating find bar and a context menu. A hidden view counts the lines it got on its button
// (red when one was an error); lines the stream had to drop are said in a line of their own.
class LogPanel : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int MAX_LINES = 65535;
    // The characters one view's store keeps at most (the oldest go first).
    static constexpr qsizetype MAX_STORE_CHARS = 16 * 1024 * 1024;
    enum Mode
    {
        MODE_NLOG = 0,
        MODE_SYSLOG = 1,
        MODE_PRINT = 2,
    };

    // The process-wide log stream client and nLog server unless others are given. The log mode
    // (`Logging/mode`) is read here, once: it decides how the stream feeds the views.
    explicit LogPanel(QWidget *parent = nullptr, SyslogClient *stream = nullptr,
                      NLogServer *nlog_server = nullptr);

    // Device views.
    void nlog(const QString &message, const QString &level = QStringLiteral("info"));
    void syslog(const QString &message, const QString &level = QStringLiteral("info"));
    void print_log(const QString &message, const QString &level = QStringLiteral("info"));

    // The program's own messages: the view shown, no store.
    void log(const QString &message, const QString &level = QStringLiteral("info"));
    void info(const QString &message);
    void warn(const QString &message);
    void error(const QString &message);
    void debug(const QString &message);
    void success(const QString &message);
    void append_lua_output(const QString &text);

    void connect_syslog(const QString &ip);
    void disconnect_syslog();

    // Empties the view shown and its store; the other views keep theirs.
    void clear();
    // Shows that view: the text is written again from its store.
    void set_mode(int mode);
    int current_mode() const { return m_mode; }
    bool auto_scroll() const;
    void set_auto_scroll(bool on);
    // The status label and the syslog buttons from the state of the server and the stream.
    void update_status();
    // Opens the find bar, or closes it (clearing its input) when it is open.
    void toggle_search();

    // Everything the view shows, lines still queued for it included.
    QString shown_text() const;

    // A script run starts: its first error line switches to the view it arrived in, once, until
    // end_run().
    void begin_run();
    void end_run() { m_switch_on_error = false; }
    // Lines a hidden view got since it was last shown, and whether one was an error.
    int unseen_lines(int mode) const { return m_unseen[size_t(mode)]; }
    bool unseen_error(int mode) const { return m_unseen_error[size_t(mode)]; }
    // The note written where the stream had to drop lines.
    static QString dropped_note(qint64 count);

    const LogStore &store(int mode) const { return m_stores[size_t(mode)]; }
    LogTextView *text_view() const { return m_view; }
    // The find bar, made on first use.
    LogSearchBar *search_bar();
    QPushButton *view_button(int mode) const;
    QLabel *status_label() const { return m_status; }
    QPushButton *receive_button() const { return m_receive; }
    QPushButton *stop_button() const { return m_stop; }
    QPushButton *search_button() const { return m_search_toggle; }
    QPushButton *scroll_button() const { return m_scroll; }
    QPushButton *clear_button() const { return m_clear; }

Q_SIGNALS:
    void log_added(const QString &message);
    // A device line went into a view's store: its text as shown and its level's name.
    void device_line_added(int mode, const QString &message, const QString &level);
    // A click on a "name.lua:10:" link in the view.
    void location_activated(const QString &file, int line);

protected:
    void on_theme_changed() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *build_toolbar();
    void feed_from_stream();
    void add_entry(int mode, const QString &message, const QString &level);
    void add_prepared(int mode, const QString &shown, const QString &level);
    // A line from the stream: the note of lines dropped before it goes first.
    void stream_entry(int mode, const QString &message, const QString &level);
    // Injection mode: the stream's raw message as one line in its level's colour.
    void stream_raw(const QString &raw);
    void update_view_button(int mode);
    // "HH:mm:ss" of now; the text is made once per second.
    QString now();
    void receive_stream();
    void stop_stream();
    void place_search_bar();
    void style_toolbar();
    void colour_search_bar();
    void set_status(const QString &text, const QString &color_token);

    SyslogClient *m_stream;
    NLogServer *m_nlog;
    std::array<LogStore, 3> m_stores{LogStore(MAX_LINES, MAX_STORE_CHARS),
                                     LogStore(MAX_LINES, MAX_STORE_CHARS),
                                     LogStore(MAX_LINES, MAX_STORE_CHARS)};
    int m_mode = MODE_NLOG;
    std::array<int, 3> m_unseen{0, 0, 0};
    std::array<bool, 3> m_unseen_error{false, false, false};
    bool m_switch_on_error = false;
    // Stream lines dropped and not yet said.
    qint64 m_dropped = 0;

    LogTextView *m_view = nullptr;
    QWidget *m_toolbar = nullptr;
    LogSearchBar *m_search = nullptr;
    QButtonGroup *m_views = nullptr;
    QLabel *m_status = nullptr;
    QString m_status_color = QStringLiteral("fg_secondary");
    QPushButton *m_receive = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_search_toggle = nullptr;
    QPushButton *m_scroll = nullptr;
    QPushButton *m_clear = nullptr;

    qint64 m_stamped_second = -1;
    QString m_stamp;
};
