/*
 * Serves a loopback HTTP peer whose replies are chosen by a test callback. The constructor accepts
 * connections, and on_ready_read gathers each socket's bytes until one whole request is there. It
 * then counts that request by target and hands it to the behaviour, which usually ends with
 * answer, drop or endless_headers. Per-socket state lives in the sockets' dynamic properties
 * "buffer" and "handled", so the peer keeps no table of sockets.
 */
#include "hostile_peer.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

HostilePeer::HostilePeer(Behaviour behaviour) : m_behaviour(std::move(behaviour))
{
    // Port 0 lets the system pick a free port, which serverPort() reads back.
    listen(QHostAddress(QHostAddress::LocalHost), 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
        // Drains every pending connection, because one newConnection signal can stand for several.
        while (QTcpSocket *socket = nextPendingConnection()) {
            // Incremented here and decremented on disconnect, so open_connections counts the
            // sockets the client still holds.
            ++m_open;
            socket->setParent(this);
            socket->setProperty("buffer", QByteArray());
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { on_ready_read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->deleteLater();
            });
        }
    });
}

int HostilePeer::total_requests() const
{
    int total = 0;
    for (int count : m_requests)
        total += count;
    return total;
}

void HostilePeer::on_ready_read(QTcpSocket *socket)
{
    // Bytes from earlier readyRead signals are kept in the "buffer" property and joined with the
    // new ones.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // Once a request has been handled, later bytes are only stored, so each connection dispatches
    // at most one request.
    if (end < 0 || socket->property("handled").toBool()) {
        socket->setProperty("buffer", buffer);
        return;
    }
    const QByteArray head = buffer.left(end);
    qsizetype length = 0;
    for (const QByteArray &line : head.split('\n')) {
        // "content-length:" is 15 characters, so mid(15) is the value, and trimmed() removes the
        // '\r' left by splitting on '\n'. Without this header the body length stays 0.
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // For example, a head ending at offset 100 with Content-Length 20 needs 124 bytes: the head,
    // the four-byte blank line, then the body.
    if (buffer.size() < end + 4 + length) {
        socket->setProperty("buffer", buffer);
        return;
    }
    socket->setProperty("handled", true);
    const QList<QByteArray> request_line = head.left(head.indexOf("\r\n")).split(' ');
    const QByteArray target = request_line.value(1);
    // The request is counted before the behaviour runs, so a behaviour that reads requests()
    // already sees it.
    ++m_requests[target];
    m_behaviour(*this, socket, request_line.value(0), target);
}

void HostilePeer::answer(QTcpSocket *socket, int status, const QByteArray &body,
                         const QByteArray &extra_headers)
{
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\n" + extra_headers +
                  "Connection: close\r\n\r\n" + body);
    // disconnectFromHost closes the connection only after the queued bytes are written, which
    // matches the Connection: close header.
    socket->disconnectFromHost();
}

void HostilePeer::drop(QTcpSocket *socket)
{
    // abort() drops any unwritten bytes and closes at once.
    socket->abort();
}

void HostilePeer::endless_headers(QTcpSocket *socket)
{
    socket->write("HTTP/1.1 200 OK\r\n");
    // The timer is parented to the socket, so it is destroyed with the socket. Each millisecond it
    // adds a 1000-byte header line and never the blank line that would end the head.
    auto *timer = new QTimer(socket);
    QObject::connect(timer, &QTimer::timeout, socket, [socket] {
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->write("X-Pad: " + QByteArray(1000, 'p') + "\r\n");
    });
    timer->start(1);
}

QByteArray gzip_of_zeros(qsizetype size)
{
    // qCompress gives a 4-byte length, a 2-byte zlib head, the deflate stream and a 4-byte sum;
    // gzip wants its own 10-byte head around the same deflate stream.
    const QByteArray zlib = qCompress(QByteArray(size, '\0'), 9);
    QByteArray gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    // Strips qCompress's 4-byte length and 2-byte head from the front and its 4-byte sum from the
    // end; for example, a 500-byte result keeps 490 bytes.
    gzip += zlib.mid(6, zlib.size() - 10);
    // The gzip trailer's check sum and length, both left as zero.
    gzip += QByteArray(8, '\0');
    return gzip;
}
