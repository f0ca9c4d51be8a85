#include "network/syslog_worker.h"

#include "network/network_log.h"

#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <utility>

SyslogLink::Push SyslogLink::push(QStringList &&messages)
{
    qsizetype chars = 0;
    for (const QString &message : std::as_const(messages))
        chars += message.size();
    QMutexLocker lock(&mutex);
    const bool was_empty = inbox.empty();
    Batch batch;
    if (pending_chars + chars <= MAX_PENDING_CHARS) {
        batch = Batch{std::move(messages), chars};
    } else {
        for (QString &message : messages) {
            if (pending_chars + batch.chars + message.size() > MAX_PENDING_CHARS) {
                ++dropped;
                continue;
            }
            batch.chars += message.size();
            batch.messages.append(std::move(message));
        }
    }
    if (batch.messages.isEmpty())
        return Push::DROPPED;
    pending_chars += batch.chars;
    inbox.push_back(std::move(batch));
    return was_empty ? Push::FIRST : Push::QUEUED;
}

QStringList SyslogLink::take()
{
    QMutexLocker lock(&mutex);
    if (dropped > 0) {
        qCWarning(lcSyslog) << "log stream: dropped" << dropped
                            << "messages while the reader was behind";
        dropped = 0;
    }
    if (inbox.empty())
        return QStringList();
    Batch batch = std::move(inbox.front());
    inbox.pop_front();
    pending_chars -= batch.chars;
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
    return std::exchange(spent, {});
}

SyslogWorker::SyslogWorker(const QUrl &url, std::shared_ptr<SyslogLink> link)
    : m_url(url), m_link(std::move(link))
{
}

void SyslogWorker::start()
{
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket->setMaxAllowedIncomingMessageSize(MAX_MESSAGE_BYTES);
    m_socket->setMaxAllowedIncomingFrameSize(MAX_MESSAGE_BYTES);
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
        if (m_awaiting_pong) {
            m_socket->abort();
            on_lost(QStringLiteral("no answer to ping"));
            return;
        }
        m_awaiting_pong = true;
        m_socket->ping();
    });
    connect(m_socket, &QWebSocket::pong, this, [this] { m_awaiting_pong = false; });
    connect(m_socket, &QWebSocket::connected, this, &SyslogWorker::on_connected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &SyslogWorker::on_message);
    connect(m_socket, &QWebSocket::disconnected, this, [this] {
        const QString reason = m_socket->closeReason();
        on_lost(reason.isEmpty() ? m_socket->errorString() : reason);
    });
    connect(m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            on_lost(m_socket->errorString());
    });
    open();
}

void SyslogWorker::open()
{
    if (!m_link->wanted.load())
        return;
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
    if (text.isEmpty() || !m_link->wanted.load())
        return;
    // Most messages have nothing to trim; those are passed on without another copy.
    if (text.front().isSpace() || text.back().isSpace()) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            return;
        m_pending.append(trimmed);
    } else {
        m_pending.append(text);
    }
    // One socket read brings many messages; they cross to the reader together, once the read
    // is done or a batch is full, so a fast stream costs one hand-over per batch rather than
    // per message, and few messages are alive at a time (their memory is reused while it is
    // still in the cache).
    if (m_pending.size() >= BATCH_MESSAGES) {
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
    if (m_pending.isEmpty())
        return;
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
    QThread::currentThread()->quit();
}
