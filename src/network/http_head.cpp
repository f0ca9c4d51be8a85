/*
 * Checks and splits the head of an HTTP/1.x request; its token, printable-line, head-end and
 * Content-Length helpers are also used when reading replies. find_end() locates the blank line,
 * and parse() turns the bytes before it into a Head or a failure status. reason() maps a status to
 * the phrase written in a response line. Every failure is reported as a status code, with 0
 * meaning success.
 */
#include "network/http_head.h"

#include <QByteArrayView>

namespace http_head {

bool is_token(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        // This is the ASCII tchar set; a byte outside ASCII matches none of these, so any
        // non-ASCII name fails.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || QByteArrayView("-_.!#$%&'*+^`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

bool is_printable_line(const QByteArray &line)
{
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        // Tab is the only control byte allowed; bytes 0x80 and above pass.
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

qsizetype find_end(const QByteArray &buffer, qsizetype from, qsizetype *separator)
{
    // Both separators are searched and the earlier one wins; e.g. "GET / HTTP/1.0\n\n" gives end
    // 14 and separator 2.
    qsizetype end = buffer.indexOf("\r\n\r\n", from);
    *separator = 4;
    const qsizetype bare = buffer.indexOf("\n\n", from);
    if (bare >= 0 && (end < 0 || bare < end)) {
        end = bare;
        *separator = 2;
    }
    return end;
}

int parse(const QByteArray &head, qsizetype max_body, Head *out)
{
    QList<QByteArray> lines = head.split('\n');
    // N header lines plus the request line give N + 1 pieces, so 100 headers pass and 101 give
    // 431.
    if (lines.size() > MAX_HEADER_LINES + 1)
        return 431;
    for (QByteArray &line : lines) {
        // After this, lines ended by CRLF and by a bare LF look alike.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!is_printable_line(line))
            return 400;
    }
    const QList<QByteArray> parts = lines.first().split(' ');
    // Exactly two single spaces are required; "GET  / HTTP/1.1" with a double space splits into
    // four parts and gives 400.
    if (parts.size() != 3 || !is_token(parts[0]) || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/1."))
        return 400;
    out->method = parts[0];
    out->version = parts[2];
    const qsizetype query = parts[1].indexOf('?');
    // E.g. "/status?x=1" gives path "/status" and query "x=1"; "/status?" gives an empty query.
    out->path = query < 0 ? parts[1] : parts[1].left(query);
    out->query = query < 0 ? QByteArray() : parts[1].mid(query + 1);

    bool have_length = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // A line starting with a colon, or a name holding a space or other non-token byte, gives
        // 400.
        if (colon <= 0 || !is_token(line.left(colon)))
            return 400;
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Headers are stored before they are checked, so a failing call can leave *out partly
        // filled.
        out->headers.append({name, value});
        // Every client of these servers sends a length; chunked bodies are not taken.
        if (name == "transfer-encoding")
            return 501;
        if (name != "content-length")
            continue;
        qsizetype length = 0;
        if (const int status = parse_content_length(value, max_body, &length))
            return status;
        // Repeated Content-Length lines must agree: "5" twice passes, "5" then "6" gives 400.
        if (have_length && length != out->body_length)
            return 400;
        have_length = true;
        out->body_length = length;
    }
    return 0;
}

int parse_content_length(const QByteArray &value, qsizetype max, qsizetype *length)
{
    bool ok = !value.isEmpty();
    for (char c : value)
        ok = ok && c >= '0' && c <= '9';
    if (!ok)
        return 400;
    // More digits than any limit has must not reach the conversion.
    if (value.size() > 15)
        return 413;
    const qsizetype parsed = value.toLongLong(&ok);
    if (!ok)
        return 400;
    // A length equal to max is still accepted.
    if (parsed > max)
        return 413;
    *length = parsed;
    return 0;
}

QByteArray reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        // Any status not listed gets the generic phrase.
        return "Error";
    }
}

} // namespace http_head
