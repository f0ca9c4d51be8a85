/*
 * Sends one HTTP/1.1 request over a raw QTcpSocket and reads the reply while the caller waits. run
 * checks the URL and builds the whole request first through wire_request, which uses form_body for
 * multipart data. It then runs a local QEventLoop in which socket signals, a deadline timer and an
 * optional cancel poll race to set a single outcome. The reply bytes go to an HttpReplyReader. The
 * reader's final state, together with that outcome, decides the Failure code and text in the
 * returned Result. No proxy is used, and once the wait ends the socket is aborted before run
 * returns.
 */
#include "network/blocking_http.h"

#include "network/http_head.h"
#include "network/http_reply_reader.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace blocking_http {

namespace {

// Interval at which request.cancelled is polled during the wait, so a cancellation takes effect
// within about this many milliseconds.
constexpr int CANCEL_POLL_MS = 50;
// What the socket buffers before the reader takes it; the rest waits in the kernel.
constexpr qint64 SOCKET_READ_BUFFER = 256 * 1024;

// A header value holding CR, LF or NUL makes wire_request refuse the request, since such a value
// could start another header or end the head early.
bool has_line_break(const QByteArray &text)
{
    return text.contains('\r') || text.contains('\n') || text.contains('\0');
}

// A quoted form-data parameter cannot end early or break the header line.
QByteArray quoted_parameter(const QByteArray &value)
{
    QByteArray out = value;
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

QByteArray new_boundary()
{
    // 16 random bytes, filled as four 32-bit words, become 32 hex digits after the prefix.
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(random.data()),
                                          random.size() / int(sizeof(quint32)));
    return "qrv-boundary-" + random.toHex();
}

// Builds the multipart body and writes the boundary it used into *boundary, which the caller puts
// in the Content-Type header. Each part opens with a dash line, carries an octet-stream type only
// when it has a file name, and ends with CRLF. The closing boundary line gets two trailing dashes.
QByteArray form_body(const QList<FormPart> &parts, QByteArray *boundary)
{
    QByteArray body;
    // A boundary that happens to occur in the data would cut a part short.
    do {
        *boundary = new_boundary();
        // Every retry starts from an empty body with the fresh boundary.
        body.clear();
        for (const FormPart &part : parts) {
            body += "--" + *boundary + "\r\n";
            if (!part.file_name.isEmpty())
                body += "Content-Type: application/octet-stream\r\n";
            body += "Content-Disposition: form-data; name=" + quoted_parameter(part.name);
            if (!part.file_name.isEmpty())
                body += "; filename=" + quoted_parameter(part.file_name);
            body += "\r\n\r\n" + part.data + "\r\n";
        }
        body += "--" + *boundary + "--\r\n";
    } while (std::any_of(parts.begin(), parts.end(),
                         [&](const FormPart &part) { return part.data.contains(*boundary); }));
    return body;
}

// The request as it goes on the wire: one request, and the connection closes after its reply.
std::optional<QByteArray> wire_request(const Request &request)
{
    const QUrl &url = request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // An IPv6 literal contains colons and must be bracketed in the Host header, giving for example
    // [::1]:80.
    if (host.contains(':'))
        host = '[' + host + ']';
    QByteArray body = request.body;
    QList<std::pair<QByteArray, QByteArray>> headers = request.headers;
    // A non-empty form replaces request.body and adds its own Content-Type next to any caller
    // headers.
    if (!request.form.isEmpty()) {
        QByteArray boundary;
        body = form_body(request.form, &boundary);
        headers.append({"Content-Type", "multipart/form-data; boundary=" + boundary});
    }
    // The method and header names must be tokens, and header values must hold no line breaks.
    // Otherwise the result is nullopt, which run reports as an invalid request.
    if (!http_head::is_token(request.method))
        return std::nullopt;

    // The Host header always names the port, 80 when the URL gives none.
    QByteArray wire = request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + ':' +
                      QByteArray::number(url.port(80)) + "\r\n";
    for (const auto &[name, value] : std::as_const(headers)) {
        if (!http_head::is_token(name) || has_line_break(value))
            return std::nullopt;
        wire += name + ": " + value + "\r\n";
    }
    // A GET without a body sends no Content-Length; every other method sends one, even when it is
    // zero.
    if (!body.isEmpty() || request.method != "GET")
        wire += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // The peer closes after replying, and run's close handler passes that end to the reader
    // through reply.close().
    wire += "Connection: close\r\n\r\n";
    wire += body;
    return wire;
}

// Gives its own texts for the common connect failures; any other error falls back to Qt's
// errorString.
QString socket_error_text(const QTcpSocket &socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("连接被拒绝");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("连接被对方关闭");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("找不到主机");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("网络不可达");
    default:
        return socket.errorString();
    }
}

} // namespace

Result run(const Request &request)
{
    Result result;
    const std::optional<QByteArray> wire = wire_request(request);
    // These failures come before any network work. A non-http scheme, an empty host or a request
    // that wire_request refused gives OTHER. A cancel callback that already answers true gives
    // CANCELLED without connecting.
    if (request.url.scheme() != QLatin1String("http") || request.url.host().isEmpty() || !wire) {
        result.failure = Failure::OTHER;
        result.error = QStringLiteral("无效的请求: %1").arg(request.url.toString());
        return result;
    }
    if (request.cancelled && request.cancelled()) {
        result.failure = Failure::CANCELLED;
        result.error = QStringLiteral("请求已取消");
        return result;
    }

    // A socket of its own for every call: nothing a peer does to one call is left for the next.
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.setReadBufferSize(SOCKET_READ_BUFFER);
    // The reader is told about HEAD because a HEAD reply has a head but no body.
    HttpReplyReader reply(request.max_reply_bytes, request.method == "HEAD");
    enum class Outcome
    {
        PENDING,
        DONE,
        TIMEOUT,
        CANCELLED,
        SOCKET_ERROR,
    };
    // Only the first call of finish sets the outcome and quits the loop. Later signals, such as
    // the disconnect caused by abort, find it set and do nothing.
    Outcome outcome = Outcome::PENDING;
    bool connected = false;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer cancel_poll;
    const auto finish = [&](Outcome how) {
        if (outcome != Outcome::PENDING)
            return;
        outcome = how;
        loop.quit();
    };
    const auto read = [&] {
        if (outcome != Outcome::PENDING)
            return;
        // Everything buffered goes to the reader. Once the reader leaves READING, whether complete
        // or failed, the exchange is done.
        if (reply.feed(socket.readAll()) != HttpReplyReader::State::READING)
            finish(Outcome::DONE);
    };
    // On close, data still buffered is read first. If the reply is not finished by then,
    // reply.close() tells the reader the stream has ended.
    const auto closed = [&] {
        read();
        if (outcome != Outcome::PENDING)
            return;
        reply.close();
        finish(Outcome::DONE);
    };
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
        // With a connect timeout set, reaching this point restarts the deadline with timeout_ms.
        // Without one, the deadline started before connecting keeps running, so timeout_ms covers
        // both the connect and the reply.
        connected = true;
        socket.write(*wire);
        // The whole reply, headers included, must arrive within the call's time.
        if (request.connect_timeout_ms > 0)
            deadline.start(request.timeout_ms);
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, read);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, closed);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop,
                     [&](QAbstractSocket::SocketError error) {
                         // A peer closing after the connection stood is a normal end of the reply
                         // and is handled like disconnected. Any other error, or a close before
                         // connecting, ends the wait as SOCKET_ERROR.
                         if (error == QAbstractSocket::RemoteHostClosedError && connected)
                             closed();
                         else
                             finish(Outcome::SOCKET_ERROR);
                     });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { finish(Outcome::TIMEOUT); });
    if (request.cancelled) {
        QObject::connect(&cancel_poll, &QTimer::timeout, &loop, [&] {
            if (request.cancelled())
                finish(Outcome::CANCELLED);
        });
        cancel_poll.start(CANCEL_POLL_MS);
    }

    // Example: connect_timeout_ms 3000 and timeout_ms 10000 allow 3 s to connect and then 10 s for
    // the reply. With connect_timeout_ms 0, the 10 s cover both.
    deadline.start(request.connect_timeout_ms > 0 ? request.connect_timeout_ms
                                                  : request.timeout_ms);
    socket.connectToHost(request.url.host(), quint16(request.url.port(80)));
    // connectToHost can report an error before the loop runs. finish's quit would then be lost on
    // a loop started afterwards, so the wait is skipped.
    if (outcome == Outcome::PENDING)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Closed for good, whatever happened: nothing of this call outlives it.
    socket.abort();

    switch (outcome) {
    // A loop left without an outcome is reported as cancelled.
    case Outcome::PENDING:
    case Outcome::CANCELLED:
        result.failure = Failure::CANCELLED;
        result.error = QStringLiteral("请求已取消");
        return result;
    case Outcome::TIMEOUT:
        result.failure = Failure::TIMEOUT;
        result.error = QStringLiteral("请求超时");
        return result;
    case Outcome::SOCKET_ERROR:
        // An error before connecting, or before a single reply byte, counts as a failure to
        // connect; once part of the reply has come it is OTHER.
        result.failure = (!connected || !reply.has_bytes()) ? Failure::CONNECT : Failure::OTHER;
        result.error = socket_error_text(socket);
        return result;
    case Outcome::DONE:
        break;
    }
    // A DONE outcome maps by the reader's state. A whole reply gives status and body with no
    // failure, no bytes at all gives CONNECT, and a partial or refused reply gives TOO_LARGE or
    // OTHER with the reader's text.
    if (reply.state() == HttpReplyReader::State::COMPLETE) {
        result.status = reply.status();
        result.body = reply.body();
        return result;
    }
    if (!reply.has_bytes()) {
        // The connection ended before a byte of an answer.
        result.failure = Failure::CONNECT;
        result.error = QStringLiteral("设备未回复即关闭了连接");
        return result;
    }
    result.failure = reply.failure() == HttpReplyReader::Failure::BODY_TOO_LARGE
                         ? Failure::TOO_LARGE
                         : Failure::OTHER;
    result.error = reply.error_text();
    return result;
}

} // namespace blocking_http
