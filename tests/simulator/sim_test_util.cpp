/*
 * Test helpers that talk to a simulated device over the network or stand in for a server it calls.
 * StreamClient opens a WebSocket to the device at construction and records every text frame and
 * every disconnect as they arrive. LoopbackListener accepts HTTP requests on a loopback port,
 * records each request's path and body, and answers with a fixed status unless told to stay
 * silent. raw_exchange writes bytes to a TCP port and gathers whatever comes back. The waiting
 * helpers let the Qt event loop run in 10 ms steps, and the handlers here only fire while some
 * event loop is running.
 */
#include "sim_test_util.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace sim_test {

StreamClient::StreamClient(const QString &address, QObject *parent)
    : QObject(parent), m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    // Each frame is appended as it arrives, so `messages` only grows while the event loop runs.
    connect(m_socket, &QWebSocket::textMessageReceived, this,
            [this](const QString &text) { messages.append(text); });
    connect(m_socket, &QWebSocket::disconnected, this, [this] { ++m_disconnects; });
    // The port is fixed and only the address varies; open() returns at once, and wait_connected()
    // is what waits for the handshake.
    m_socket->open(QUrl(QStringLiteral("ws://%1:46957").arg(address)));
}

StreamClient::~StreamClient()
{
    // abort() drops the connection at once rather than waiting for a closing handshake.
    m_socket->abort();
}

bool StreamClient::wait_connected(int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    // QTest::qWait processes events while it sleeps, which the socket needs in order to leave its
    // connecting state.
    while (m_socket->state() != QAbstractSocket::ConnectedState && clock.elapsed() < timeout_ms)
        QTest::qWait(10);
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool StreamClient::is_connected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

LoopbackListener::LoopbackListener(int status, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_status(status)
{
    // Port 0 lets the system pick a free port, which port() then reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several connections, so every pending one is taken.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            socket->setParent(this);
            // Each socket has its own buffer, shared with its handler, so bytes from several
            // readyRead calls add up.
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                // A request without Content-Length counts as having an empty body. The 15 skips
                // the length of "content-length:", and trimmed() drops the space and the trailing
                // '\r'.
                qsizetype length = 0;
                for (const QByteArray &line : buffer->left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                // Waits for the whole body: the head, the four bytes of "\r\n\r\n", then `length`
                // more bytes.
                if (buffer->size() < end + 4 + length)
                    return;
                // The path is the second space-separated word of the request line, e.g. "/api"
                // from "POST /api HTTP/1.1".
                const QByteArray path = buffer->left(buffer->indexOf('\n')).split(' ').value(1);
                requests.append({path, buffer->mid(end + 4, length)});
                // A silent listener keeps the socket open, so the client sees its request taken
                // but never answered.
                if (silent)
                    return;
                socket->write("HTTP/1.1 " + QByteArray::number(m_status) +
                              " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        }
    });
}

quint16 LoopbackListener::port() const
{
    return m_server->serverPort();
}

QByteArray raw_exchange(const QString &address, quint16 port, const QByteArray &bytes,
                        int timeout_ms)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    // An empty reply stands for a failed connection.
    if (!socket.waitForConnected(timeout_ms))
        return {};
    socket.write(bytes);
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeout_ms) {
        QTest::qWait(10);
        reply += socket.readAll();
        // Stops as soon as the peer has closed, so a reply sent with Connection: close returns
        // without waiting out the timeout.
        if (socket.state() == QAbstractSocket::UnconnectedState)
            break;
    }
    // Picks up anything that arrived after the last poll.
    reply += socket.readAll();
    return reply;
}

} // namespace sim_test
