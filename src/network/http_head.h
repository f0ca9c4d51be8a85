#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtGlobal>

// Pieces of reading an HTTP/1.x request head, shared by the project's small HTTP servers.
namespace http_head {

// More header lines than this make a request fail with 431.
constexpr int MAX_HEADER_LINES = 100;

struct Head
{
    QByteArray method;
    QByteArray path;  // the target without its query string
    QByteArray query; // after '?', empty without one
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers; // names lower-cased, values trimmed
    qsizetype body_length = 0;
};

// The end of a head in `buffer` (the offset of the blank line, CRLF or bare LF), searching from
// `from`; -1 when it has not arrived. `*separator` is the blank line's length.
qsizetype find_end(const QByteArray &buffer, qsizetype from, qsizetype *separator);
// Reads a head (the bytes before the blank line): 0 and `*out` filled, or the status to fail
// with (400 malformed, 413 body above `max_body`, 431 too many lines, 501 chunked body).
int parse(const QByteArray &head, qsizetype max_body, Head *out);

// An RFC 9110 token (method, header name).
bool is_token(const QByteArray &text);
// No control characters but tab.
bool is_printable_line(const QByteArray &line);
// A Content-Length value: 0 and `*length` set when it is a number up to `max`; otherwise the
// status to answer with (400 for a malformed value, 413 for one above `max`).
int parse_content_length(const QByteArray &value, qsizetype max, qsizetype *length);
// The reason phrase of a status ("OK", "Not Found", ...).
QByteArray reason(int status);

} // namespace http_head
