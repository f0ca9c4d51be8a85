#pragma once

#include <QByteArray>
#include <QtGlobal>

// Pieces of reading an HTTP/1.x request head, shared by the project's small HTTP servers.
namespace http_head {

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
