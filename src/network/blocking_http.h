#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <utility>

// One HTTP exchange that blocks its caller: one request on a connection of its own, closed when
// the call ends, so a call never sends its request twice and nothing a peer does to one call is
// left for the next. The whole reply, head included, must arrive within the call's time; heads
// and bodies are bounded, and compressed replies are refused rather than unpacked. The wait
// runs a local event loop that leaves user input alone; the program calls it from workers only.
namespace blocking_http {

// Replies above this are refused unless the request sets its own limit.
inline constexpr qint64 DEFAULT_MAX_REPLY_BYTES = 64LL * 1024 * 1024;

struct FormPart
{
    QByteArray name;
    // A file part when not empty.
    QByteArray file_name;
    QByteArray data;
};

struct Request
{
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Sent as multipart/form-data (instead of body) when not empty.
    QList<FormPart> form;
    // The whole exchange; with connect_timeout_ms the connection must stand within that, and
    // timeout_ms counts from the moment the connection stands.
    int timeout_ms = 10000;
    int connect_timeout_ms = 0;
    qint64 max_reply_bytes = DEFAULT_MAX_REPLY_BYTES;
    // Polled while waiting; answering true ends the exchange early.
    std::function<bool()> cancelled;
};

enum class Failure
{
    NONE,
    // Nothing answered: refused, unreachable, or closed before the first byte of a reply.
    CONNECT,
    TIMEOUT,
    TOO_LARGE,
    CANCELLED,
    // Anything else: a broken or garbled reply, a reply cut short, an encoded body.
    OTHER,
};

struct Result
{
    Failure failure = Failure::NONE;
    // The HTTP status when the reply came in whole.
    int status = 0;
    QByteArray body;
    // The failure's text; empty when the reply came.
    QString error;

    bool answered() const { return failure == Failure::NONE; }
    bool ok() const { return answered() && status == 200; }
};

Result run(const Request &request);

} // namespace blocking_http
