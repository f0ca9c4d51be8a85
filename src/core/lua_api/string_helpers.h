#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <tuple>

// String and byte conversions for host code that writes values into Lua source or reads device
// data: Base64, hex, colour texts, Lua string-literal escaping and IPv4 numbers.
namespace string_helpers {

QString base64_encode(const QByteArray &data);
QString base64_encode(const QString &text);
// No value for text that is not valid Base64.
std::optional<QByteArray> base64_decode(const QString &text);

// Each byte as two hex digits, each preceded by `prefix`.
QString to_hex(const QByteArray &data, bool capital = true, const QString &prefix = QString());
QString to_hex(const QString &text, bool capital = true, const QString &prefix = QString());
// The bytes of the digit pairs left after removing every "0x", "\x", space and comma; no value
// for an odd digit count or any other character.
std::optional<QByteArray> from_hex(const QString &text);

// "0x" and six upper-case digits.
QString rgb_to_hex(int r, int g, int b);
// Leading "#" characters, then one leading "0x", are dropped; six digits give the channels,
// anything else (0, 0, 0).
std::tuple<int, int, int> hex_to_rgb(const QString &text);
// fmt "rgb": "(r, g, b)"; "dec": the decimal value; otherwise "0x" and six upper-case digits.
QString color_to_string(int rgb, const QString &fmt = QStringLiteral("hex"));

// Makes a text safe inside a quoted Lua literal: backslashes doubled first, then both quotes,
// LF, CR and tab escaped.
QString escape_lua_string(const QString &s);
// The exact reverse of escape_lua_string.
QString unescape_lua_string(const QString &s);

// a*2^24 + b*2^16 + c*2^8 + d; 0 unless the text is four integer parts.
qint64 ip_to_long(const QString &ip);
QString long_to_ip(qint64 n);

qint64 current_time_seconds();

// Every byte as "\x" and two lower-case digits.
QString bytes_to_hex_string(const QByteArray &data);
// The bytes of every "\x" + two-digit group, in order; other characters are ignored.
QByteArray hex_string_to_bytes(const QString &text);

} // namespace string_helpers
