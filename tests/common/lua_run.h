#pragma once

#include "core/lua/lua_value.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

// Runs a chunk in a test's Lua state and answers as a table of cases wants to compare.
namespace lua_run {

// The error a chunk stopped with, or an empty string when it ran to its end.
inline QString error_of(lua_State *L, const QByteArray &code)
{
    QString error;
    return LuaState::run(L, code, "=test", nullptr, &error) ? QString() : error;
}

// The chunk's first result, or "ERROR <message>" when it failed.
inline QVariant first_result(lua_State *L, const QByteArray &code)
{
    QVariantList results;
    QString error;
    if (!LuaState::run(L, code, "=test", &results, &error))
        return QStringLiteral("ERROR ") + error;
    return results.value(0);
}

} // namespace lua_run
