/*
 * Routes the program's app_log messages into the log panel, buffering them until a panel is set,
 * and in injection mode starts the nLog server feeding that panel. The constructor installs the
 * handler and the destructor removes it, so the handler never calls into a destroyed coordinator.
 * Stream connect and disconnect go through the panel when there is one, and straight to the syslog
 * client otherwise.
 */
#include "ui/window/log_coordinator.h"

#include "core/app_log.h"
#include "core/config.h"
#include "network/nlog_server.h"
#include "network/syslog_client.h"
#include "ui/modules/panels/log_panel.h"

LogCoordinator::LogCoordinator(QObject *parent) : QObject(parent)
{
    set_app_log_handler([this](LogLevel level, const QString &text) { write(int(level), text); });
}

LogCoordinator::~LogCoordinator()
{
    set_app_log_handler({});
}

void LogCoordinator::write(int level, const QString &text)
{
    const QString name = log_level_name(LogLevel(level));
    if (m_panel) {
        m_panel->log(text, name);
        return;
    }
    // Beyond the cap only a count is kept: with 520 lines written before the panel exists, 500 are
    // kept and m_pending_dropped reaches 20.
    if (m_pending.size() < MAX_PENDING_LINES)
        m_pending.append({level, text});
    else
        ++m_pending_dropped;
}

void LogCoordinator::set_panel(LogPanel *panel)
{
    m_panel = panel;
    if (!panel)
        return;
    for (const auto &[level, text] : std::as_const(m_pending))
        panel->log(text, log_level_name(LogLevel(level)));
    m_pending.clear();
    // The dropped count is reported once, as a warning after the replayed lines, and std::exchange
    // resets it to 0 so a later set_panel does not repeat it.
    if (m_pending_dropped > 0)
        panel->log(LogPanel::dropped_note(std::exchange(m_pending_dropped, 0)),
                   log_level_name(LogLevel::Warn));
}

LogPanel *LogCoordinator::panel() const
{
    return m_panel;
}

void LogCoordinator::start_nlog_server()
{
    // m_server is set before start() is tried, so a second call returns here whether the first
    // start succeeded or not.
    if (m_server || config().log_mode() != QLatin1String("injection"))
        return;
    m_server = &get_nlog_server();
    connect(m_server, &NLogServer::log_received, this, [this](const QString &text) {
        // The panel is checked on each post, since it is a QPointer that may be unset or destroyed
        // while the server runs.
        if (m_panel)
            m_panel->nlog(text);
    });
    connect(m_server, &NLogServer::print_received, this, [this](const QString &text) {
        if (m_panel)
            m_panel->print_log(text);
    });
    if (m_server->start())
        app_log(LogLevel::Info,
                QStringLiteral("日志服务器已启动，端口: ") + QString::number(m_server->port()));
    else
        app_log(LogLevel::Warn, QStringLiteral("日志服务器启动失败"));
    if (m_panel)
        m_panel->update_status();
}

void LogCoordinator::connect_stream(const QString &ip)
{
    if (m_panel)
        m_panel->connect_syslog(ip);
    else
        get_syslog_client().connect_to_device(ip);
}

void LogCoordinator::disconnect_stream()
{
    if (m_panel)
        m_panel->disconnect_syslog();
    else
        get_syslog_client().disconnect();
}

void LogCoordinator::shut_down()
{
    disconnect_stream();
    if (m_server)
        m_server->stop();
}
