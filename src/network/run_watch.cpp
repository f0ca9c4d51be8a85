/*
 * A timer on the owner's thread calls ask each second. ask sends one running-state question at a
 * time to a single-thread pool and takes the answer back through a queued call. m_run numbers each
 * start and stop, so an answer that arrives after stop or after a newer start is dropped.
 */
#include "network/run_watch.h"

#include "network/device_client.h"

RunWatch::RunWatch(DeviceClient &client, QObject *parent) : QObject(parent), m_client(client)
{
    m_timer.setInterval(POLL_MS);
    connect(&m_timer, &QTimer::timeout, this, &RunWatch::ask);
    m_worker.setObjectName(QStringLiteral("RunWatch"));
    m_worker.setMaxThreadCount(1);
}

RunWatch::~RunWatch()
{
    stop();
    m_worker.waitForDone();
}

void RunWatch::start(const QString &name)
{
    // Bumping the run number makes any answer still pending for the previous run stale.
    ++m_run;
    m_name = name;
    m_clock.start();
    m_timer.start();
}

void RunWatch::stop()
{
    ++m_run;
    m_timer.stop();
}

qint64 RunWatch::elapsed_ms() const
{
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

void RunWatch::ask()
{
    // A tick that comes while a question is out is skipped, so a slow device never piles questions
    // up.
    if (m_asking)
        return;
    m_asking = true;
    const quint64 run = m_run;
    m_worker.start([this, run] {
        const std::optional<bool> running = m_client.script_running_state();
        QMetaObject::invokeMethod(
            this,
            [this, run, running] {
                m_asking = false;
                // A missing answer or "still running" leaves the timer going, so the watch asks
                // again at the next tick.
                if (run != m_run || !running || *running)
                    return;
                const qint64 elapsed = elapsed_ms();
                // The timer stops before the signal, so is_watching is already false in the
                // handlers of ended.
                m_timer.stop();
                Q_EMIT ended(m_name, elapsed);
            },
            Qt::QueuedConnection);
    });
}
