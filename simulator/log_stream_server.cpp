#include "log_stream_server.h"

#include "listen_error.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Bytes queued per client before a full-speed burst waits for the client to read. A burst of
// 100,000 messages fits, so it is queued whole before the first byte leaves and the client, not
// the simulator, sets the pace.
constexpr qint64 HIGH_WATER_BYTES = 16 * 1024 * 1024;
// A client whose queue holds more than this misses messages until it has read some.
constexpr qint64 MAX_QUEUED_BYTES = 64 * 1024 * 1024;
// Messages between two looks at the queues.
constexpr int BURST_CHUNK = 1000;

const QLatin1String BURST_PREFIX[] = {
    QLatin1String("{\"type\":\"print\",\"level\":\"info\",\"message\":\"burst "),
    QLatin1String("{\"type\":\"syslog\",\"level\":\"info\",\"message\":\"burst "),
    QLatin1String("{\"type\":\"nlog\",\"level\":\"info\",\"message\":\"burst ")};

} // namespace

LogStreamServer::LogStreamServer() : m_thread(new QThread)
{
    m_thread->setObjectName(QStringLiteral("log-stream"));
}

LogStreamServer::~LogStreamServer()
{
    stop();
    delete m_thread;
}

bool LogStreamServer::start(const QHostAddress &address, quint16 port, QString *error)
{
    moveToThread(m_thread);
    m_thread->start();
    bool ok = false;
    QMetaObject::invokeMethod(
        this, [&] { ok = listen_here(address, port, error); }, Qt::BlockingQueuedConnection);
    return ok;
}

void LogStreamServer::stop()
{
    if (!m_thread->isRunning())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            drop_all();
            delete m_server;
            m_server = nullptr;
            delete m_pump;
            m_pump = nullptr;
            // Back to the thread that owns this object, which deletes it.
            moveToThread(m_thread->thread());
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
}

bool LogStreamServer::listen_here(const QHostAddress &address, quint16 port, QString *error)
{
    m_server = new QWebSocketServer(QStringLiteral("qrv-agent-sim"),
                                    QWebSocketServer::NonSecureMode, this);
    m_server->setHandshakeTimeout(5000);
    m_server->setMaxPendingConnections(MAX_CLIENTS);
    if (!m_server->listen(address, port)) {
        *error = listen_error("log stream", address, port, m_server->errorString());
        return false;
    }
    connect(m_server, &QWebSocketServer::newConnection, this, &LogStreamServer::on_new_connection);
    m_pump = new QTimer(this);
    connect(m_pump, &QTimer::timeout, this, &LogStreamServer::pump);
    return true;
}

QString LogStreamServer::entry(const QString &type, const QString &level, const QString &message)
{
    const QJsonObject object{{QStringLiteral("type"), type},
                             {QStringLiteral("level"), level},
                             {QStringLiteral("message"), message}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void LogStreamServer::post_text(const QString &text)
{
    // A script printing without pause must not queue without end: past the limit, lines are
    // dropped, as a device's log drops them under pressure.
    if (m_pending.fetch_add(1) >= MAX_PENDING) {
        --m_pending;
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            --m_pending;
            send_to_all(text);
        },
        Qt::QueuedConnection);
}

void LogStreamServer::post_entry(const QString &type, const QString &level, const QString &message)
{
    post_text(entry(type, level, message));
}

void LogStreamServer::post_burst(qint64 count, int rate)
{
    QMetaObject::invokeMethod(
        this,
        [this, count, rate] {
            m_bursts.append({qBound<qint64>(0, count, MAX_BURST), qMax(0, rate), 0});
            if (m_bursts.size() == 1)
                m_burst_clock.start();
            if (m_pump && !m_pump->isActive())
                m_pump->start(0);
        },
        Qt::QueuedConnection);
}

void LogStreamServer::post_drop_all()
{
    QMetaObject::invokeMethod(
        this, [this] { drop_all(); }, Qt::QueuedConnection);
}

void LogStreamServer::on_new_connection()
{
    while (QWebSocket *socket = m_server->nextPendingConnection()) {
        if (m_drop_new || m_clients.size() >= MAX_CLIENTS) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway);
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        // Clients have nothing to say to the stream; whatever they send is read and dropped.
        socket->setMaxAllowedIncomingMessageSize(64 * 1024);
        m_clients.append(socket);
        m_client_count = int(m_clients.size());
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_clients.removeOne(socket);
            m_client_count = int(m_clients.size());
            socket->deleteLater();
        });
    }
}

void LogStreamServer::send_to_all(const QString &text)
{
    for (QWebSocket *client : std::as_const(m_clients)) {
        // A client that stopped reading misses messages instead of growing our memory.
        if (client->bytesToWrite() <= MAX_QUEUED_BYTES)
            client->sendTextMessage(text);
    }
}

void LogStreamServer::drop_all()
{
    const QList<QWebSocket *> clients = m_clients;
    m_clients.clear();
    m_client_count = 0;
    for (QWebSocket *client : clients) {
        client->disconnect(this);
        client->close(QWebSocketProtocol::CloseCodeGoingAway);
        client->deleteLater();
    }
}

bool LogStreamServer::clients_backed_up() const
{
    for (const QWebSocket *client : m_clients) {
        if (client->bytesToWrite() > HIGH_WATER_BYTES)
            return true;
    }
    return false;
}

void LogStreamServer::pump()
{
    if (m_bursts.isEmpty()) {
        m_pump->stop();
        return;
    }
    Burst &burst = m_bursts.first();
    QString text;
    auto send_numbered = [&](qint64 end) {
        for (qint64 n = burst.sent + 1; n <= end; ++n) {
            // Built in place: the burst exists to measure clients, so its own cost stays small.
            text.resize(0);
            text += BURST_PREFIX[(n - 1) % 3];
            text += QString::number(n);
            text += QLatin1String("\"}");
            send_to_all(text);
        }
        burst.sent = end;
    };
    if (burst.rate > 0) {
        const qint64 due = m_burst_clock.elapsed() * burst.rate / 1000 + 1;
        if (!clients_backed_up())
            send_numbered(qMin(burst.count, qMax(burst.sent, due)));
        m_pump->setInterval(5);
    } else {
        while (burst.sent < burst.count && !clients_backed_up())
            send_numbered(qMin(burst.count, burst.sent + BURST_CHUNK));
        // Backed up: look again soon, after the socket has written some.
        m_pump->setInterval(burst.sent < burst.count ? 1 : 0);
    }
    if (burst.sent < burst.count)
        return;
    send_to_all(entry(QStringLiteral("syslog"), QStringLiteral("info"),
                      QStringLiteral("BURST_DONE %1").arg(burst.count)));
    m_bursts.removeFirst();
    m_burst_clock.restart();
}
