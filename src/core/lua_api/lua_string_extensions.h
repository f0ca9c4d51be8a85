#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// String helpers named as a Lua string library extension would name them, for host code. The
// working Lua state does not register these; its own string methods are toHex, split and trim.
class LuaStringExtensions
{
public:
    static QString base64Encode(const QString &s);
    // Invalid UTF-8 in the decoded bytes is replaced; no value for invalid Base64.
    static std::optional<QString> base64Decode(const QString &s);
    static QString toHex(const QString &s, bool capital = true, const QString &prefix = QString());
    static std::optional<QString> fromHex(const QString &s);
    static QString trim(const QString &s) { return s.trimmed(); }
    static QString ltrim(const QString &s);
    static QString rtrim(const QString &s);
    // Plain separator; empty fields are kept.
    static QStringList split(const QString &s, const QString &sep = QStringLiteral(","));
    static bool startsWith(const QString &s, const QString &prefix) { return s.startsWith(prefix); }
    static bool endsWith(const QString &s, const QString &suffix) { return s.endsWith(suffix); }
    static bool contains(const QString &s, const QString &part) { return s.contains(part); }
    // Every occurrence, plain text; an empty `from` changes nothing.
    static QString replace(const QString &s, const QString &from, const QString &to);
    // `length` characters drawn independently and uniformly from `chars`.
    static QString random(const QString &chars, int length);
};
