/*
 * Converts between bytes and their text forms: Base64, hex, colour hex, Lua-escaped text and
 * dotted IPv4 numbers. Most functions are standalone. The text overloads encode through UTF-8 and
 * reuse the byte versions, and bytes_to_hex_string builds on to_hex.
 */
#include "core/lua_api/string_helpers.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cctype>

namespace string_helpers {

QString base64_encode(const QByteArray &data)
{
    return QString::fromLatin1(data.toBase64());
}

QString base64_encode(const QString &text)
{
    return base64_encode(text.toUtf8());
}

std::optional<QByteArray> base64_decode(const QString &text)
{
    // Surrounding white space is trimmed before decoding, so a trailing newline still decodes.
    // Non-Latin-1 characters would not survive toLatin1 and so fail the decode.
    const QByteArray input = text.trimmed().toLatin1();
    const auto result =
        QByteArray::fromBase64Encoding(input, QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return std::nullopt;
    // Qt accepts a missing final padding; standard Base64 comes in groups of four.
    if (input.size() % 4 != 0)
        return std::nullopt;
    return result.decoded;
}

QString to_hex(const QByteArray &data, bool capital, const QString &prefix)
{
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    const char *digits = capital ? upper : lower;
    QString out;
    out.reserve(data.size() * (2 + prefix.size()));
    for (const char ch : data) {
        const auto byte = static_cast<unsigned char>(ch);
        out += prefix;
        // The high nibble is written first, so byte 0xA7 gives "a7", or "A7" when capital is set,
        // with the prefix before each pair.
        out += QLatin1Char(digits[byte >> 4]);
        out += QLatin1Char(digits[byte & 0x0F]);
    }
    return out;
}

QString to_hex(const QString &text, bool capital, const QString &prefix)
{
    return to_hex(text.toUtf8(), capital, prefix);
}

std::optional<QByteArray> from_hex(const QString &text)
{
    QString digits = text;
    // Every "0x" is removed, not only a leading one, so "0x41, 0x42" becomes "4142" and decodes to
    // "AB". The match is case-sensitive, so "0X" stays and later fails the digit check.
    digits.remove(QStringLiteral("0x"));
    digits.remove(QStringLiteral("\\x"));
    digits.remove(QLatin1Char(' '));
    digits.remove(QLatin1Char(','));
    if (digits.size() % 2 != 0)
        return std::nullopt;
    QByteArray out;
    out.reserve(digits.size() / 2);
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const uint byte = digits.mid(i, 2).toUInt(&ok, 16);
        // toUInt accepts a sign or a blank; only two plain digits make a byte.
        if (!ok || !isxdigit(digits.at(i).toLatin1()) || !isxdigit(digits.at(i + 1).toLatin1()))
            return std::nullopt;
        out.append(static_cast<char>(byte));
    }
    return out;
}

QString rgb_to_hex(int r, int g, int b)
{
    // Only the low eight bits of each channel are kept, so 256 counts as 0 and -1 as 255.
    const int rgb = ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    // Only the six digits are upper-cased and the prefix stays "0x". For example, (255, 128, 0)
    // gives "0xFF8000".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

std::tuple<int, int, int> hex_to_rgb(const QString &text)
{
    QString digits = text;
    // Every leading '#' is stripped, but only one lower-case "0x" after them.
    while (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    if (digits.startsWith(QLatin1String("0x")))
        digits.remove(0, 2);
    static const QRegularExpression six(QStringLiteral("^[0-9a-fA-F]{6}$"));
    // Anything but exactly six hex digits gives black, so "#FFF" gives (0, 0, 0).
    if (!six.match(digits).hasMatch())
        return {0, 0, 0};
    const uint v = digits.toUInt(nullptr, 16);
    return {int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

QString color_to_string(int rgb, const QString &fmt)
{
    if (fmt == QLatin1String("rgb"))
        return QStringLiteral("(%1, %2, %3)")
            .arg((rgb >> 16) & 0xFF)
            .arg((rgb >> 8) & 0xFF)
            .arg(rgb & 0xFF);
    if (fmt == QLatin1String("dec"))
        return QString::number(rgb);
    // Any fmt other than "rgb" or "dec", including an empty one, falls through to the hex form.
    return rgb_to_hex((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

QString escape_lua_string(const QString &s)
{
    QString out;
    out.reserve(s.size() + 8);
    // The loop walks UTF-16 code units. Every character outside the six cases is copied unchanged.
    for (const QChar ch : s) {
        switch (ch.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\'':
            out += QLatin1String("\\'");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString unescape_lua_string(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s.at(i);
        // A backslash at the very end has no partner and is copied as is.
        if (ch != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += ch;
            continue;
        }
        const QChar next = s.at(i + 1);
        switch (next.unicode()) {
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case '"':
        case '\'':
        case '\\':
            out += next;
            break;
        default:
            // An unknown escape keeps its backslash. Because of the continue, the character after
            // it is handled on the next pass, so "\x" stays "\x".
            out += ch;
            continue;
        }
        ++i;
    }
    return out;
}

qint64 ip_to_long(const QString &ip)
{
    const QStringList parts = ip.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return 0;
    qint64 value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int byte = part.toInt(&ok);
        if (!ok || byte < 0 || byte > 255)
            return 0;
        value = value * 256 + byte;
    }
    return value;
}

QString long_to_ip(qint64 n)
{
    // Only the low 32 bits are used, so values outside the IPv4 range wrap around.
    const quint32 v = static_cast<quint32>(n);
    return QStringLiteral("%1.%2.%3.%4")
        .arg((v >> 24) & 0xFF)
        .arg((v >> 16) & 0xFF)
        .arg((v >> 8) & 0xFF)
        .arg(v & 0xFF);
}

qint64 current_time_seconds()
{
    return QDateTime::currentSecsSinceEpoch();
}

QString bytes_to_hex_string(const QByteArray &data)
{
    return to_hex(data, false, QStringLiteral("\\x"));
}

QByteArray hex_string_to_bytes(const QString &text)
{
    static const QRegularExpression group(QStringLiteral("\\\\x([0-9a-fA-F]{2})"));
    QByteArray out;
    for (auto it = group.globalMatch(text); it.hasNext();)
        out.append(static_cast<char>(it.next().captured(1).toUInt(nullptr, 16)));
    return out;
}

} // namespace string_helpers
