/*
 * Implements the hand-over queue between a log-stream worker and its reader, and the worker that
 * feeds it. The worker gathers WebSocket text messages in m_pending and flushes them as one batch
 * into the link's inbox under its mutex. It signals only when the inbox was empty. The reader
 * takes batches one at a time and gives them back to spent, which the worker empties on its next
 * flush. The connection cycle runs open, on_connected and on_lost, driven by retry, deadline and
 * ping timers that start() creates in the worker thread.
 */
#include "network/syslog_worker.h"

#include "network/network_log.h"

#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <utility>

SyslogLink::Push SyslogLink::push(QStringList &&messages)
{
    Batch batch;
    // The sizes are counted before taking the lock, so the locked section only trims and queues.
    for (const QString &message : std::as_const(messages))
        batch.chars += message.size();
    batch.messages = std::move(messages);
    QMutexLocker lock(&mutex);
    const bool was_empty = inbox.empty();
    // The oldest waiting batches go first, then, for a batch too large by itself, its oldest
    // messages.
    qint64 dropped = 0;
    // Example with the 32 MiB limit: 30 MiB waiting in two 15 MiB batches plus a new 4 MiB batch
    // drops the older 15 MiB batch, which leaves 19 MiB.
    while (!inbox.empty() && pending_chars + batch.chars > MAX_PENDING_CHARS) {
        Batch &oldest = inbox.front();
        // A dropped batch's own earlier gap is added to the count, so that loss is still reported.
        dropped += oldest.dropped_before + oldest.messages.size();
        pending_chars -= oldest.chars;
        spent.push_back(std::move(oldest.messages));
        inbox.pop_front();
    }
    qsizetype first_kept = 0;
    // At least the last message is kept, so a single oversized message still gets through.
    while (batch.chars > MAX_PENDING_CHARS && first_kept < batch.messages.size() - 1) {
        batch.chars -= batch.messages.at(first_kept).size();
        ++first_kept;
    }
    if (first_kept > 0) {
        batch.messages.remove(0, first_kept);
        dropped += first_kept;
    }
    // The gap is before whatever waits first now.
    if (inbox.empty())
        batch.dropped_before = dropped;
    else
        inbox.front().dropped_before += dropped;
    pending_chars += batch.chars;
    inbox.push_back(std::move(batch));
    // Only FIRST makes the worker emit messages_ready; QUEUED relies on the reader still draining
    // the inbox.
    return was_empty ? Push::FIRST : Push::QUEUED;
}

QStringList SyslogLink::take(qint64 *dropped_before)
{
    QMutexLocker lock(&mutex);
    // The count is zeroed first, so an empty inbox reports no gap.
    if (dropped_before)
        *dropped_before = 0;
    if (inbox.empty())
        return QStringList();
    Batch batch = std::move(inbox.front());
    inbox.pop_front();
    pending_chars -= batch.chars;
    if (dropped_before)
        *dropped_before = batch.dropped_before;
    return std::move(batch.messages);
}

void SyslogLink::give_back(QStringList &&batch)
{
    QMutexLocker lock(&mutex);
    spent.push_back(std::move(batch));
}

std::vector<QStringList> SyslogLink::take_spent()
{
    QMutexLocker lock(&mutex);
    // The list is swapped out under the lock, and the caller frees the strings afterwards.
    return std::exchange(spent, {});
}

SyslogWorker::SyslogWorker(const QUrl &url, std::shared_ptr<SyslogLink> link)
    : m_url(url), m_link(std::move(link))
{
}

void SyslogWorker::start()
{
    // The timers are parented to the worker, so they belong to its thread and are deleted with it.
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_connect_deadline = new QTimer(this);
    m_connect_deadline->setSingleShot(true);
    m_ping = new QTimer(this);

    connect(m_retry, &QTimer::timeout, this, &SyslogWorker::open);
    connect(m_connect_deadline, &QTimer::timeout, this, [this] {
        m_socket->abort();
        on_lost(QStringLiteral("connect timed out"));
    });
    connect(m_ping, &QTimer::timeout, this, [this] {
        // A pong that has not arrived by the next tick, 15 s later, counts as a lost connection.
        if (m_awaiting_pong) {
            m_socket->abort();
            on_lost(QStringLiteral("no answer to ping"));
            return;
        }
        m_awaiting_pong = true;
        m_socket->ping();
    });
    open();
}

void SyslogWorker::make_socket()
{
    if (m_socket) {
        // The old socket's signals are cut first, so its abort cannot call on_lost for the new
        // attempt.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    QWebSocket *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket = socket;
    socket->setMaxAllowedIncomingMessageSize(MAX_MESSAGE_BYTES);
    socket->setMaxAllowedIncomingFrameSize(MAX_MESSAGE_BYTES);
    connect(socket, &QWebSocket::pong, this, [this] { m_awaiting_pong = false; });
    connect(socket, &QWebSocket::connected, this, &SyslogWorker::on_connected);
    connect(socket, &QWebSocket::textMessageReceived, this, &SyslogWorker::on_message);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        const QString reason = socket->closeReason();
        on_lost(reason.isEmpty() ? socket->errorString() : reason);
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket] {
                // An error that leaves the socket connected is not a loss; only an unconnected
                // socket ends the attempt.
                if (socket->state() == QAbstractSocket::UnconnectedState)
                    on_lost(socket->errorString());
            });
}

void SyslogWorker::open()
{
    if (!m_link->wanted.load())
        return;
    make_socket();
    m_attempting = true;
    m_awaiting_pong = false;
    m_connect_deadline->start(CONNECT_TIMEOUT_MS);
    m_socket->open(m_url);
}

void SyslogWorker::on_connected()
{
    m_connect_deadline->stop();
    m_link->connected.store(true);
    m_ping->start(PING_MS);
    Q_EMIT opened();
}

void SyslogWorker::on_message(const QString &text)
{
    // Once the stream is no longer wanted, messages that still arrive are dropped.
    if (text.isEmpty() || !m_link->wanted.load())
        return;
    // Most messages have nothing to trim; those are passed on without another copy.
    if (text.front().isSpace() || text.back().isSpace()) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return;
        m_pending_chars += trimmed.size();
        m_pending.append(trimmed);
    } else {
        m_pending_chars += text.size();
        m_pending.append(text);
    }
    // One socket read brings many messages; they cross to the reader together, once the read
    // is done or a batch is full, so a fast stream costs one hand-over per batch rather than
    // per message, and few messages are alive at a time (their memory is reused while it is
    // still in the cache).
    if (m_pending.size() >= BATCH_MESSAGES || m_pending_chars >= BATCH_CHARS) {
        // 256 messages or 1 MiB of text are flushed at once. Otherwise a single queued flush per
        // read gathers the rest.
        flush();
        return;
    }
    if (!m_flush_scheduled) {
        m_flush_scheduled = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_flush_scheduled = false;
                flush();
            },
            Qt::QueuedConnection);
    }
}

void SyslogWorker::flush()
{
    // Freed here, outside the lock.
    const std::vector<QStringList> spent = m_link->take_spent();
    // Spent batches are collected even when nothing is pending, and they are freed when the vector
    // leaves scope.
    if (m_pending.isEmpty())
        return;
    m_pending_chars = 0;
    if (m_link->push(std::exchange(m_pending, QStringList())) == SyslogLink::Push::FIRST)
        Q_EMIT messages_ready();
}

void SyslogWorker::on_lost(const QString &why)
{
    // A failed attempt can report itself twice (error, then disconnected); count it once.
    if (!m_attempting)
        return;
    m_attempting = false;
    m_connect_deadline->stop();
    m_ping->stop();
    m_link->connected.store(false);
    // A loss after shut_down stays silent and schedules no retry.
    if (!m_link->wanted.load())
        return;
    qCWarning(lcSyslog).noquote()
        << QStringLiteral("log stream %1: %2").arg(m_url.toString(), why);
    Q_EMIT lost();
    m_retry->start(RETRY_MS);
}

void SyslogWorker::shut_down()
{
    m_link->wanted.store(false);
    m_link->connected.store(false);
    if (m_retry)
        m_retry->stop();
    if (m_socket)
        m_socket->abort();
    // Ending the thread's event loop lets the client's wait return and lets deleteLater remove the
    // worker.
    QThread::currentThread()->quit();
}
