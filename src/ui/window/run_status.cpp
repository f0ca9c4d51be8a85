/*
 * Tracks one script run for the status bar. starting shows the name at once. started records the
 * device file and starts a one-second ticker that rewrites the elapsed seconds from RunWatch.
 * RunWatch's ended signal or cancel stops the ticker. On a normal end the outcome stays for
 * RESULT_SHOWN_MS and also goes to the log. device_line watches the device log for the first error
 * naming the run's file, and that error is shown instead of the finish, even when it arrives up to
 * LATE_ERROR_MS after the end.
 */
#include "ui/window/run_status.h"

#include "core/app_log.h"
#include "core/script_location.h"
#include "network/run_watch.h"
#include "ui/statusbar/main_status_bar.h"

namespace {

constexpr int TICK_MS = 1000;

QString running_text(const QString &name, qint64 elapsed_ms)
{
    // Seconds are whole and truncated: 12999 ms shows as 12.
    return QStringLiteral("运行中: %1 (%2 秒)").arg(name).arg(elapsed_ms / 1000);
}

} // namespace

RunStatus::RunStatus(MainStatusBar *status_bar, RunWatch *watch, QObject *parent)
    : QObject(parent), m_status_bar(status_bar), m_watch(watch)
{
    m_ticker.setInterval(TICK_MS);
    connect(&m_ticker, &QTimer::timeout, this, &RunStatus::tick);
    connect(m_watch, &RunWatch::ended, this, &RunStatus::on_ended);
}

void RunStatus::show(const QString &text, int timeout_ms)
{
    m_text = text;
    m_status_bar->set_status(text, timeout_ms);
}

// Stopping the ticker and the watch first keeps an earlier run's ticker from overwriting the new
// text.
void RunStatus::starting(const QString &name)
{
    m_ticker.stop();
    m_watch->stop();
    show(QStringLiteral("运行中: ") + name, 0);
}

// The error line and the ended flag are reset here, so only log lines seen after this start count
// for this run.
void RunStatus::started(const QString &name, const QString &device_file)
{
    m_name = name;
    m_device_file = device_file;
    m_error_line = 0;
    m_ended = false;
    m_watch->start(name);
    m_ticker.start();
    show(running_text(name, 0), 0);
}

void RunStatus::cancel()
{
    m_ticker.stop();
    m_watch->stop();
    m_ended = true;
    // Invalidating the end timer makes device_line treat every later line as late, so a cancelled
    // run never reports an error.
    m_since_end.invalidate();
    m_text.clear();
    Q_EMIT run_over();
}

bool RunStatus::is_running() const
{
    return m_watch->is_watching();
}

void RunStatus::tick()
{
    if (!m_watch->is_watching()) {
        m_ticker.stop();
        return;
    }
    show(running_text(m_name, m_watch->elapsed_ms()), 0);
}

void RunStatus::on_ended(const QString &name, qint64 elapsed_ms)
{
    m_ticker.stop();
    m_ended = true;
    m_since_end.start();
    Q_EMIT run_over();
    // An error seen during the run takes the place of the success message.
    if (m_error_line > 0) {
        report_error(m_error_line);
        return;
    }
    // Tenths of a second here: 12345 ms shows as 12.3.
    const QString text =
        QStringLiteral("脚本完成: %1 (%2 秒)").arg(name, QString::number(elapsed_ms / 1000.0, 'f', 1));
    show(text, RESULT_SHOWN_MS);
    app_log(LogLevel::Success, text);
}

void RunStatus::report_error(int line)
{
    const QString text = QStringLiteral("脚本出错: %1:%2").arg(m_name).arg(line);
    show(text, RESULT_SHOWN_MS);
    app_log(LogLevel::Error, text);
}

void RunStatus::device_line(const QString &text, const QString &level)
{
    if (m_device_file.isEmpty() || m_error_line > 0)
        return;
    // A line is taken only while the watch runs, or within LATE_ERROR_MS of a normal end. It is
    // ignored before started, when there is no device file, and after the first error.
    const bool late = m_ended && (!m_since_end.isValid() || m_since_end.elapsed() > LATE_ERROR_MS);
    if (late || (!m_ended && !m_watch->is_watching()))
        return;
    const std::optional<ScriptLocation> location = find_script_location(text);
    // An error line of the log, or a line that is nothing but a Lua error message.
    if (!location || location->name != m_device_file ||
        (level != QLatin1String("error") && location->start != 0))
        return;
    m_error_line = location->line;
    // An error arriving after the end is reported at once, because on_ended has already shown the
    // finish; one found during the run waits for on_ended to report it.
    if (m_ended)
        report_error(m_error_line);
}
