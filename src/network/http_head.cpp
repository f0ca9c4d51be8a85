#include "network/http_head.h"

#include <QByteArrayView>

namespace http_head {

bool is_token(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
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
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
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
        return "Error";
    }
}

} // namespace http_head
