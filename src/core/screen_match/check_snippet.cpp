/*
 * Turns typed or generated check code into a function body by trying wrappings in turn and keeping
 * the first that compiles, and fills the picker's image placeholders.
 */
#include "core/screen_match/check_snippet.h"

#include <QRegularExpression>

#include <lua.hpp>

namespace check_snippet {

namespace {

bool compiles(const QByteArray &code)
{
    // A fresh state for each try only compiles the text and never runs it, so no attempt leaves
    // anything behind.
    lua_State *L = luaL_newstate();
    if (!L)
        return false;
    const bool ok = luaL_loadbuffer(L, code.constData(), size_t(code.size()), "=check") == 0;
    lua_close(L);
    return ok;
}

} // namespace

QByteArray to_body(const QString &code)
{
    const QByteArray text = code.toUtf8();
    const QByteArray expression = "return " + text;
    if (compiles(expression))
        return expression;
    // Only code that ends in then is tried as an opened if.
    static const QRegularExpression opened_if(QStringLiteral("\\bthen\\s*$"));
    if (opened_if.match(code).hasMatch()) {
        const QByteArray closed = text + "\nreturn true\nend\nreturn false";
        if (compiles(closed))
            return closed;
    }
    const QByteArray answered = "local x, y; " + text + "\nreturn x, y";
    if (compiles(answered))
        return answered;
    return text;
}

QString fill_image_placeholders(const QString &code, const QString &hex, const QString &region)
{
    QString filled = code;
    filled.replace(QStringLiteral("__IMAGE_DATA_HEX__"), hex);
    filled.replace(QStringLiteral("__RECT__"), region);
    return filled;
}

} // namespace check_snippet
