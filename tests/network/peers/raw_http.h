#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>

// Raw exchanges with the local HTTP services, for requests no well-behaved client would send.
namespace raw_http {

struct Exchange
{
    QByteArray received;
    bool closed_by_server = false;
};

// Sends raw bytes to 127.0.0.1:port and collects whatever comes back until the server closes
// or the wait ends.
inline Exchange exchange(int port, const QByteArray &bytes, int wait_ms = 5000)
{
    Exchange result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    if (!socket.waitForConnected(2000))
        return result;
    socket.write(bytes);
    socket.waitForBytesWritten(2000);
    QDeadlineTimer deadline(wait_ms);
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        result.received += socket.readAll();
    }
    result.received += socket.readAll();
    result.closed_by_server = socket.state() != QAbstractSocket::ConnectedState;
    return result;
}

inline int status_of(const QByteArray &response)
{
    const QList<QByteArray> parts = response.left(response.indexOf("\r\n")).split(' ');
    return parts.size() >= 2 && parts[0] == "HTTP/1.0" ? parts[1].toInt() : 0;
}

inline QByteArray body_of(const QByteArray &response)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : response.mid(end + 4);
}

// The value of a reply header (case-insensitive name), empty when absent.
inline QByteArray header_of(const QByteArray &response, const QByteArray &name)
{
    const qsizetype end = response.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = response.left(end < 0 ? response.size() : end).split('\n');
    for (const QByteArray &line : lines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

} // namespace raw_http
