/*
 * Sends one blocking HTTP/1.0 request to a localhost listener and turns the reply into a status
 * and a body. singleton_request owns the deadline and loops over request_once, which connects,
 * checks the peer's account before writing anything, sends the request and reads until the peer
 * closes. parse_reply then parses the bytes. Only an attempt whose peer closed without sending a
 * byte is tried again, after a short pause, while the budget lasts.
 */
#include "network/singleton_client.h"

#include "network/socket_owner.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QList>
#include <QTcpSocket>
#include <QThread>

namespace {

// An answer to our three tiny requests never needs more than this.
constexpr qsizetype MAX_REPLY_BYTES = 64 * 1024;

std::optional<SingletonReply> parse_reply(const QByteArray &data)
{
    // The status line ends at the first CRLF; for "HTTP/1.0 200 OK" the split gives three parts
    // and a status of 200.
    const qsizetype eol = data.indexOf("\r\n");
    if (eol < 0)
        return std::nullopt;
    const QList<QByteArray> status_line = data.left(eol).split(' ');
    if (status_line.size() < 2 || !status_line[0].startsWith("HTTP/"))
        return std::nullopt;
    bool ok = false;
    const int status = status_line[1].toInt(&ok);
    if (!ok || status < 100 || status > 599)
        return std::nullopt;
    // The body is everything after the blank line, and Content-Length can only shorten it: a
    // larger value keeps all received bytes, and with several such headers the smallest wins.
    const qsizetype head_end = data.indexOf("\r\n\r\n");
    if (head_end < 0)
        return std::nullopt;
    SingletonReply reply;
    reply.status = status;
    reply.body = data.mid(head_end + 4);
    const QList<QByteArray> headers = data.mid(eol + 2, head_end - eol - 2).split('\n');
    for (const QByteArray &header : headers) {
        const qsizetype colon = header.indexOf(':');
        // Header lines still end in CR after the split on LF; trimmed() drops it before the name
        // and value are read.
        if (colon > 0 && header.left(colon).trimmed().toLower() == "content-length") {
            const qsizetype length = header.mid(colon + 1).trimmed().toLongLong(&ok);
            if (ok && length >= 0 && length < reply.body.size())
                reply.body.truncate(length);
        }
    }
    return reply;
}

// Between two tries at a listener that hung up without answering.
constexpr int RETRY_PAUSE_MS = 50;

struct Attempt
{
    std::optional<SingletonReply> reply;
    // Accepted, then closed before a single byte came back: the request was never read.
    bool hung_up = false;
};

Attempt request_once(const QByteArray &method, const QByteArray &path, const QByteArray &body,
                     int port, uint user, const QDeadlineTimer &deadline)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    // The wait is always at least 1 ms, even once the deadline has passed; a failed connect gives
    // no reply and is not retried.
    if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime()))))
        return {};
    if (!socket_owner::peer_runs_as(socket, user))
        return {};

    QByteArray request = method + ' ' + path + " HTTP/1.0\r\n";
    request += "Host: 127.0.0.1:" + QByteArray::number(port) + "\r\n";
    if (method == "POST") {
        request += "Content-Type: text/plain; charset=utf-8\r\n";
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    }
    request += "\r\n";
    request += body;
    socket.write(request);

    QByteArray received;
    // An HTTP/1.0 reply ends when the server closes, so reading goes on until the socket leaves
    // the connected state, the deadline expires or more than MAX_REPLY_BYTES arrive.
    while (socket.state() == QAbstractSocket::ConnectedState) {
        if (deadline.hasExpired())
            return {};
        if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            if (deadline.hasExpired())
                return {};
            continue;
        }
        received += socket.readAll();
        if (received.size() > MAX_REPLY_BYTES)
            return {};
    }
    // Takes bytes that came with the close; only an empty total marks the attempt hung_up, which
    // alone lets the caller retry.
    received += socket.readAll();
    if (received.isEmpty())
        return {std::nullopt, true};
    return {parse_reply(received), false};
}

} // namespace

std::optional<SingletonReply> singleton_request(const QByteArray &method, const QByteArray &path,
                                                const QByteArray &body, int port, int timeout_ms,
                                                uint user)
{
    if (port <= 0 || port > 65535)
        return std::nullopt;
    const QDeadlineTimer deadline(timeout_ms);
    for (;;) {
        const Attempt attempt = request_once(method, path, body, port, user, deadline);
        // The service turns newcomers away while all its connections are busy; a slot frees
        // within its read deadline, so asking again within the budget reaches it.
        if (!attempt.hung_up || deadline.remainingTime() <= RETRY_PAUSE_MS)
            return attempt.reply;
        QThread::msleep(RETRY_PAUSE_MS);
    }
}
