#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <utility>

// One HTTP exchange that blocks its caller, on a network access manager the calling thread owns
// (made on the thread's first call, gone with the thread). The wait runs a local event loop that
// leaves user input alone, so it serves worker threads and the GUI thread alike.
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
    // timeout_ms counts from the moment the request has been sent.
    int timeout_ms = 10000;
    int connect_timeout_ms = 0;
    qint64 max_reply_bytes = DEFAULT_MAX_REPLY_BYTES;
    // Polled while waiting; set it to end the exchange early.
    const std::atomic_bool *cancel = nullptr;
};

enum class Failure
{
    NONE,
    // Nothing answered: refused, unreachable, or closed before a status line.
    CONNECT,
    TIMEOUT,
    TOO_LARGE,
    CANCELLED,
    // Anything else: a broken or garbled reply, a reply cut short.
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
