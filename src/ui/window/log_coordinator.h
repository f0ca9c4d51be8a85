#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class LogPanel;
class NLogServer;

// The window's side of the logs: every message the program writes (app_log) reaches the log
// panel, lines written before the panel exists are shown once it does; in the "injection" log
// mode the nLog server is started and its posts go to the panel's nLog and print views.
class LogCoordinator : public QObject
{
    Q_OBJECT

public:
    // Lines kept while no panel exists; how many more came is said once it does.
    static constexpr int MAX_PENDING_LINES = 500;

    // Takes over the program's log from here on.
    explicit LogCoordinator(QObject *parent = nullptr);
    ~LogCoordinator() override;

    // The panel from now on; what was written before it is shown there now.
    void set_panel(LogPanel *panel);
    LogPanel *panel() const;

    // Only in the "injection" log mode (read now): routes the server's posts to the panel and
    // starts it, then says how that went. Does nothing in any other mode.
    void start_nlog_server();
    // The server taken by start_nlog_server(), null before or in another mode.
    NLogServer *nlog_server() const { return m_server; }

    // Starts the device's log stream for that address (the panel's, once it exists).
    void connect_stream(const QString &ip);
    void disconnect_stream();
    // The close sequence's log steps: the log stream stops, the nLog server stops.
    void shut_down();

private:
    void write(int level, const QString &text);

    QPointer<LogPanel> m_panel;
    NLogServer *m_server = nullptr;
    QList<QPair<int, QString>> m_pending;
    // Lines beyond MAX_PENDING_LINES, said once the panel exists.
    int m_pending_dropped = 0;
};
