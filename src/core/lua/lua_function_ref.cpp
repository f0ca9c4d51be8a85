/*
 * Calls a referenced Lua function in protected mode and collects its results. Every failure is
 * reported through LuaCallResult instead of being thrown.
 */
#include "core/lua/lua_function_ref.h"

#include "core/lua/lua_convert.h"
#include "core/lua/lua_error.h"
#include "core/lua/lua_stack_guard.h"
#include "core/lua/lua_state.h"

#include <QMutexLocker>

QVariant LuaCallResult::value() const
{
    if (values.isEmpty())
        return {};
    if (values.size() == 1)
        return values.first();
    return values;
}

// A value that is not a function gives a reference built without a state.
LuaFunctionRef::LuaFunctionRef(lua_State *L, int index)
    : LuaRef(lua_isfunction(L, index) ? L : nullptr, index)
{
}

LuaCallResult LuaFunctionRef::call(const QVariantList &args) const
{
    LuaCallResult result;
    // Holding the shared record keeps its mutex alive for the whole call. L is checked only after
    // locking, because the state may already be closed.
    std::shared_ptr<LuaStateLife> owner = life();
    if (!owner) {
        result.error = QStringLiteral("no Lua function");
        return result;
    }
    QMutexLocker lock(&owner->mutex);
    lua_State *L = owner->L;
    if (!L) {
        result.error = QStringLiteral("the Lua state is closed");
        return result;
    }
    LuaStackGuard guard(L);
    if (!lua_checkstack(L, int(args.size()) + 4)) {
        result.error = QStringLiteral("too many arguments");
        return result;
    }
    // base is taken before the function is pushed, so results begin at base + 1.
    const int base = lua_gettop(L);
    push(L);
    try {
        for (const QVariant &arg : args)
            lua_convert::push(L, arg);
    } catch (const LuaError &e) {
        // A refused argument conversion is returned as the error message instead of propagating.
        result.error = e.message();
        return result;
    }
    if (auto error = LuaState::pcall(L, int(args.size()), LUA_MULTRET)) {
        result.error = *error;
        return result;
    }
    // Reads every value pcall left above base. to_handle keeps tables and functions as references
    // instead of copying them.
    for (int i = base + 1; i <= lua_gettop(L); ++i)
        result.values.append(lua_convert::to_handle(L, i));
    result.ok = true;
    return result;
}
