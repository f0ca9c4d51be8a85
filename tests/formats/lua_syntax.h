#pragma once

#include <QString>

#include <lua.hpp>

// Compiles `source` as a Lua 5.1 chunk in a fresh state without running it. Answers the empty
// text when it compiles, otherwise the compiler's message.
inline QString lua_compile_error(const QString &source)
{
    lua_State *state = luaL_newstate();
    if (!state)
        return QStringLiteral("no Lua state");
    const QByteArray bytes = source.toUtf8();
    QString error;
    if (luaL_loadbuffer(state, bytes.constData(), size_t(bytes.size()), "generated") != 0)
        error = QString::fromUtf8(lua_tostring(state, -1));
    lua_close(state);
    return error;
}
