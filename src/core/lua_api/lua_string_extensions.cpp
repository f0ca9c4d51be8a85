/*
 * Static string helpers for host code. Base64 and hex conversion go through string_helpers and
 * read the resulting bytes as UTF-8, while trimming, splitting, replacing and random text work on
 * QString directly.
 */
#include "core/lua_api/lua_string_extensions.h"

#include "core/lua_api/string_helpers.h"

#include <QRandomGenerator>

QString LuaStringExtensions::base64Encode(const QString &s)
{
    return string_helpers::base64_encode(s);
}

std::optional<QString> LuaStringExtensions::base64Decode(const QString &s)
{
    const auto bytes = string_helpers::base64_decode(s);
    // A failed decode yields no value instead of an empty text, so callers can tell failure apart
    // from an empty result.
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

QString LuaStringExtensions::toHex(const QString &s, bool capital, const QString &prefix)
{
    return string_helpers::to_hex(s, capital, prefix);
}

std::optional<QString> LuaStringExtensions::fromHex(const QString &s)
{
    const auto bytes = string_helpers::from_hex(s);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

QString LuaStringExtensions::ltrim(const QString &s)
{
    qsizetype i = 0;
    // isSpace accepts any Unicode whitespace, just as the trimmed() behind trim does.
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

QString LuaStringExtensions::rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

QStringList LuaStringExtensions::split(const QString &s, const QString &sep)
{
    // Qt would split an empty separator around every character; here the whole text comes back as
    // a single field.
    if (sep.isEmpty())
        return {s};
    return s.split(sep, Qt::KeepEmptyParts);
}

QString LuaStringExtensions::replace(const QString &s, const QString &from, const QString &to)
{
    // An empty pattern returns the input unchanged instead of being passed to QString::replace.
    if (from.isEmpty())
        return s;
    QString out = s;
    return out.replace(from, to);
}

QString LuaStringExtensions::random(const QString &chars, int length)
{
    QString out;
    if (chars.isEmpty() || length <= 0)
        return out;
    out.reserve(length);
    for (int i = 0; i < length; ++i)
        out += chars.at(QRandomGenerator::global()->bounded(int(chars.size())));
    return out;
}
