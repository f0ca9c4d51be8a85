#include "log_stream_server.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Messages queued per client before a full-speed burst waits for the client to read.
constexpr qint64 HIGH_WATER_BYTES = 8 * 1024 * 1024;
// Messages sent per turn of the event loop, so a burst does not starve the stream's other work.
constexpr int BURST_CHUNK = 2000;

const char *const BURST_TYPES[] = {"print", "syslog", "nlog"};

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
        *error = QStringLiteral("log stream %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(m_server->errorString());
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
    QMetaObject::invokeMethod(
        this, [this, text] { send_to_all(text); }, Qt::QueuedConnection);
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
    for (QWebSocket *client : std::as_const(m_clients))
        client->sendTextMessage(text);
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
    qint64 allowed = BURST_CHUNK;
    if (burst.rate > 0) {
        const qint64 due = m_burst_clock.elapsed() * burst.rate / 1000 + 1;
        allowed = qMin<qint64>(allowed, due - burst.sent);
        m_pump->setInterval(5);
    } else if (clients_backed_up()) {
        m_pump->setInterval(1);
        return;
    } else {
        m_pump->setInterval(0);
    }
    const qint64 end = qMin(burst.count, burst.sent + qMax<qint64>(0, allowed));
    for (qint64 n = burst.sent + 1; n <= end; ++n) {
        const char *type = BURST_TYPES[(n - 1) % 3];
        send_to_all(QLatin1String("{\"type\":\"") + QLatin1String(type) +
                    QLatin1String("\",\"level\":\"info\",\"message\":\"burst ") +
                    QString::number(n) + QLatin1String("\"}"));
    }
    burst.sent = end;
    if (burst.sent < burst.count)
        return;
    send_to_all(entry(QStringLiteral("syslog"), QStringLiteral("info"),
                      QStringLiteral("BURST_DONE %1").arg(burst.count)));
    m_bursts.removeFirst();
    m_burst_clock.restart();
}
