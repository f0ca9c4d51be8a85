/*
 * Sends a blocking HTTP POST for a script over a raw QTcpSocket, to loopback IPv4 addresses only,
 * under one deadline from the timeout argument. Each wait goes through wait_for, which waits in
 * slices and checks the script context between them, so a stop request ends the call within about
 * one slice. The reply is read until the header and Content-Length body bytes are in, the
 * connection closes or the deadline passes, then the status line is parsed. Failures come back as
 * text in the result's body; only a bad header throws LuaError.
 */
#include "lua/lua_http_post.h"

#include "core/lua/lua_value.h"
#include "lua/script_context.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QUrl>

namespace {

// Slices of waiting between two looks at the stop request.
constexpr int WAIT_SLICE_MS = 50;

using Headers = QList<QPair<QByteArray, QByteArray>>;

bool header_text_ok(const QByteArray &text)
{
    // Without CR, LF or NUL a name or value cannot end its line early and add lines of its own to
    // the request.
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

Headers read_headers(LuaArgs &args)
{
    Headers headers;
    QVariantMap map;
    // Headers come from the third argument as a Lua table or a JSON object string; anything else
    // means no extra headers.
    if (args.is_table(2)) {
        map = lua_convert::table_to_map(args.state(), args.stack_index(2));
    } else if (args.is_string(2)) {
        const QJsonDocument doc = QJsonDocument::fromJson(args.to_bytes(2));
        if (doc.isObject())
            map = doc.object().toVariantMap();
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QByteArray name = it.key().toUtf8();
        const QByteArray value = it.value().toString().toUtf8();
        // A colon inside a name would split it into a different name and value.
        if (name.isEmpty() || !header_text_ok(name) || name.contains(':') || !header_text_ok(value))
            throw LuaError(QStringLiteral("bad header '%1'").arg(it.key()));
        headers.append({name, value});
    }
    return headers;
}

// Waits in slices so a stop request ends the wait; false on time-out, stop or failure.
template <typename Wait>
bool wait_for(Wait wait, const QDeadlineTimer &deadline, ScriptContext &context, bool *stopped)
{
    while (!deadline.hasExpired()) {
        if (context.stop_requested()) {
            *stopped = true;
            return false;
        }
        const qint64 left = deadline.remainingTime();
        // With 120 ms left the slices are 50, 50 and 20; a negative remaining time, as an endless
        // deadline reports, falls back to one slice.
        if (wait(int(qMin<qint64>(WAIT_SLICE_MS, left < 0 ? WAIT_SLICE_MS : left))))
            return true;
    }
    return false;
}

} // namespace

LuaHttpPost::Result LuaHttpPost::run(LuaArgs &args, ScriptContext &context)
{
    Result result;
    const QUrl url(args.to_string(0));
    // Clamped to 0.1..120 seconds, so 500 becomes 120 and 0 becomes 0.1.
    const double timeout_s = qBound(0.1, args.to_number(1, 10.0), 120.0);
    const Headers headers = read_headers(args);
    const QByteArray body = args.size() > 3 ? args.to_bytes(3) : QByteArray();

    QHostAddress host(url.host());
    // "localhost" is not an address text, so it is mapped; any other host name gives a null
    // address and is refused.
    if (url.host() == QLatin1String("localhost"))
        host = QHostAddress::LocalHost;
    if (url.scheme() != QLatin1String("http") || host.isNull()) {
        result.body = "only http:// URLs with an IPv4 address are supported";
        return result;
    }
    // The protocol test also refuses the IPv6 loopback ::1.
    if (!host.isLoopback() || host.protocol() != QAbstractSocket::IPv4Protocol) {
        result.body = "the simulated device reaches loopback addresses only";
        return result;
    }
    const quint16 port = quint16(url.port(80));
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toUtf8();

    const QDeadlineTimer deadline(qint64(timeout_s * 1000));
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!wait_for(
            [&](int ms) {
                return socket.waitForConnected(ms) ||
                       socket.state() == QAbstractSocket::UnconnectedState;
            },
            deadline, context, &result.stopped) ||
        socket.state() != QAbstractSocket::ConnectedState) {
        result.body = socket.errorString().toUtf8();
        return result;
    }

    QByteArray request = "POST " + target + " HTTP/1.1\r\nHost: " + url.host().toUtf8() + ':' +
                         QByteArray::number(port) + "\r\n";
    bool has_type = false;
    for (const auto &h : headers) {
        has_type = has_type || h.first.toLower() == "content-type";
        // The caller's Content-Length and Connection are dropped for the code's own: the real body
        // length and close, so the server ends the stream after replying.
        if (h.first.toLower() != "content-length" && h.first.toLower() != "connection")
            request += h.first + ": " + h.second + "\r\n";
    }
    if (!has_type)
        request += "Content-Type: application/octet-stream\r\n";
    request +=
        "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket.write(request);
    socket.write(body);
    while (socket.bytesToWrite() > 0) {
        if (!wait_for([&](int ms) { return socket.waitForBytesWritten(ms); }, deadline, context,
                      &result.stopped)) {
            result.body = "time-out while sending";
            return result;
        }
    }

    QByteArray reply;
    qint64 expected = -1;
    qsizetype head_end = -1;
    while (true) {
        // Reading stops once the headers and the announced body are in, without waiting for the
        // server to close.
        if (head_end >= 0 && expected >= 0 && reply.size() - head_end >= expected)
            break;
        const bool more = wait_for(
            [&](int ms) {
                return socket.waitForReadyRead(ms) ||
                       socket.state() == QAbstractSocket::UnconnectedState;
            },
            deadline, context, &result.stopped);
        reply += socket.readAll();
        // The 64 KiB over MAX_REPLY_BYTES leaves room for the status line and headers.
        if (reply.size() > MAX_REPLY_BYTES + 64 * 1024) {
            result.body = "reply too large";
            return result;
        }
        if (head_end < 0) {
            const qsizetype end = reply.indexOf("\r\n\r\n");
            if (end >= 0) {
                head_end = end + 4;
                // Lines split on LF lose their CR to trimmed(), and the name is compared
                // case-insensitively; a later Content-Length overrides an earlier one, and a
                // non-numeric one reads as 0.
                for (const QByteArray &line : reply.left(end).split('\n')) {
                    const qsizetype colon = line.indexOf(':');
                    if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                        expected = line.mid(colon + 1).trimmed().toLongLong();
                }
            }
        }
        if (!more || socket.state() == QAbstractSocket::UnconnectedState) {
            // Collects bytes that arrived together with the close or after the last wait.
            reply += socket.readAll();
            break;
        }
    }
    // A stop returns with only `stopped` set, whatever has been read.
    if (result.stopped)
        return result;
    // "HTTP/1.1 404 Not Found" splits into four words, and the second gives 404.
    const QList<QByteArray> status_line = reply.left(reply.indexOf("\r\n")).split(' ');
    bool ok = false;
    const int status = status_line.size() >= 2 && status_line[0].startsWith("HTTP/1.")
                           ? status_line[1].toInt(&ok)
                           : 0;
    // The status stays unset when no blank line ended the headers or the status line did not
    // parse.
    if (!ok || head_end < 0) {
        result.body = reply.isEmpty() ? QByteArray("no reply") : QByteArray("not an HTTP reply");
        return result;
    }
    result.status = status;
    // Without Content-Length the body runs to the end of what was read; with it, surplus bytes are
    // cut and a short read keeps what arrived.
    result.body = reply.mid(head_end, expected >= 0 ? expected : -1);
    return result;
}
