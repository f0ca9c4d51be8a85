/*
 * Runs a SyslogWorker on a thread of its own and turns what it reads into signals in the client's
 * thread. Each worker gets a fresh SyslogLink, and every callback checks that its link is still
 * m_link and still wanted, so a replaced worker's late signals are ignored. dispatch_batch drains
 * the link's inbox in bounded turns and parses each message.
 */
#include "network/syslog_client.h"

#include "network/log_message.h"
#include "network/network_log.h"
#include "network/syslog_worker.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

SyslogClient::SyslogClient(QObject *parent) : SyslogClient(DEFAULT_PORT, parent) {}

SyslogClient::SyslogClient(int port, QObject *parent) : QObject(parent), m_port(port) {}

SyslogClient::~SyslogClient()
{
    stop_worker();
}

bool SyslogClient::is_connected() const
{
    return m_link && m_link->connected.load();
}

bool SyslogClient::connect_to_device(const QString &ip)
{
    if (m_thread && m_thread->isRunning() && ip == m_ip)
        return true;
    // The old worker is stopped before the new link replaces m_link, so only one worker is
    // referenced at a time.
    stop_worker();
    m_ip = ip;
    m_link = std::make_shared<SyslogLink>();

    QUrl url;
    url.setScheme(QStringLiteral("ws"));
    url.setHost(ip);
    url.setPort(m_port);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("SyslogClient"));
    m_worker = new SyslogWorker(url, m_link);
    m_worker->moveToThread(m_thread);
    // The worker lives in the new thread, so it is deleted there once that thread's loop ends.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);

    // Each link belongs to one worker; what an old worker still sends after a restart or a
    // disconnect is dropped here.
    const std::shared_ptr<SyslogLink> link = m_link;
    connect(m_worker, &SyslogWorker::opened, this, [this, link] {
        if (link == m_link && link->wanted.load())
            Q_EMIT connected();
    });
    connect(m_worker, &SyslogWorker::lost, this, [this, link] {
        if (link == m_link && link->wanted.load())
            Q_EMIT disconnected();
    });
    connect(m_worker, &SyslogWorker::messages_ready, this,
            [this, link] { dispatch_batch(link); });
    m_thread->start();
    // The call is queued so that start runs in the worker thread, where its timers and socket are
    // created.
    QMetaObject::invokeMethod(m_worker, &SyslogWorker::start, Qt::QueuedConnection);
    return true;
}

void SyslogClient::disconnect()
{
    const bool was_open = is_connected();
    stop_worker();
    if (was_open)
        Q_EMIT disconnected();
}

void SyslogClient::stop_worker()
{
    if (m_link) {
        // The flags are cleared before the shutdown call, so the client's own callbacks drop
        // anything still queued from this worker.
        m_link->wanted.store(false);
        m_link->connected.store(false);
    }
    if (!m_thread)
        return;
    QThread *thread = m_thread;
    SyslogWorker *worker = m_worker;
    m_thread = nullptr;
    m_worker = nullptr;
    QMetaObject::invokeMethod(worker, &SyslogWorker::shut_down, Qt::QueuedConnection);
    // On a timeout the thread is left to quit and delete itself later. m_thread is already
    // cleared, so a new worker can start meanwhile.
    if (thread->wait(STOP_TIMEOUT_MS)) {
        delete thread;
    } else {
        qCWarning(lcSyslog) << "log stream thread did not stop within timeout";
        thread->quit();
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    }
}

void SyslogClient::dispatch_batch(const std::shared_ptr<SyslogLink> &link)
{
    // A few milliseconds' worth of messages per turn of the event loop, so a flood never holds
    // the window up; what is left is taken in the next turn.
    QElapsedTimer clock;
    clock.start();
    qsizetype handled = 0;
    // Either limit ends a turn: 4096 messages or 8 ms, whichever comes first.
    while (handled < MESSAGES_PER_TURN && clock.elapsed() < DISPATCH_BUDGET_MS) {
        if (link != m_link || !link->wanted.load())
            return;
        qint64 dropped = 0;
        QStringList batch = link->take(&dropped);
        if (dropped > 0) {
            qCWarning(lcSyslog) << "log stream: dropped" << dropped
                                << "messages while the reader was behind";
            Q_EMIT messages_dropped(dropped);
        }
        // An empty take means the inbox is drained. The worker's next push into an empty inbox
        // emits messages_ready again, so stopping here loses nothing.
        if (batch.isEmpty())
            return;
        for (const QString &raw : std::as_const(batch)) {
            dispatch(raw);
            // A receiver may have stopped or replaced the stream; the rest is stale.
            if (link != m_link || !link->wanted.load())
                return;
        }
        handled += batch.size();
        link->give_back(std::move(batch));
    }
    // This is reached only when a limit stopped the loop while batches may still wait; the queued
    // call resumes after other events have run.
    QMetaObject::invokeMethod(
        this, [this, link] { dispatch_batch(link); }, Qt::QueuedConnection);
}

void SyslogClient::dispatch(const QString &raw)
{
    const LogMessage entry = parse_log_message(raw);
    switch (entry.type) {
    case LogMessage::Type::PRINT:
        Q_EMIT print_received(entry.message, entry.level);
        break;
    case LogMessage::Type::NLOG:
        Q_EMIT nlog_received(entry.message, entry.level);
        break;
    case LogMessage::Type::SYSLOG:
        Q_EMIT syslog_received(entry.message, entry.level);
        break;
    }
    Q_EMIT log_received(raw);
}
