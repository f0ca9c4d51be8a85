/*
 * Gives C++ locked, raw access to a Lua table held through a LuaRef. Each accessor first checks
 * the life record, takes its recursive mutex and pushes the table with push_table. get, set,
 * length and keys bring the stack back to its height on entry. If the ref was built over a value
 * that is not a table, or if its state has closed, reads answer empty values, zero or false, and
 * set throws LuaError. The deep conversions share convert_table, which hands the pushed table to a
 * converter.
 */
#include "core/lua/lua_table_ref.h"

#include "core/lua/lua_convert.h"
#include "core/lua/lua_error.h"
#include "core/lua/lua_stack_guard.h"

#include <QMutexLocker>

namespace {

// Pushes the table of `ref` and answers the state, or null (nothing pushed) when it is gone.
lua_State *push_table(const LuaRef &ref)
{
    lua_State *L = ref.state();
    if (!L)
        return nullptr;
    // A failed push still leaves one value on the stack; it is popped so that the caller sees
    // nothing pushed.
    if (!ref.push(L)) {
        lua_pop(L, 1);
        return nullptr;
    }
    return L;
}

// Converts the table of `ref` under its state's lock; an empty result when the state is gone.
template <typename Result, typename Convert>
Result convert_table(const LuaRef &ref, Convert convert)
{
    const auto life = ref.life();
    if (!life)
        return {};
    QMutexLocker lock(&life->mutex);
    lua_State *L = push_table(ref);
    if (!L)
        return {};
    LuaStackGuard guard(L);
    guard.keep(-1);
    return convert(L, -1);
}

} // namespace

// A value that is not a table gets a null state, so every accessor takes its empty or throwing
// path.
LuaTableRef::LuaTableRef(lua_State *L, int index)
    : LuaRef(lua_istable(L, index) ? L : nullptr, index)
{
}

QVariant LuaTableRef::get(const QVariant &key) const
{
    if (!life())
        return {};
    QMutexLocker lock(&life()->mutex);
    lua_State *state = this->state();
    if (!state)
        return {};
    // The guard is set up before anything is pushed, so each return below drops the table, the key
    // and the result together.
    LuaStackGuard guard(state);
    lua_State *L = push_table(*this);
    if (!L)
        return {};
    lua_convert::push(L, key);
    // A key that converts to nil can never be stored in a table, so it answers an invalid value
    // without a lookup.
    if (lua_isnil(L, -1))
        return {};
    lua_rawget(L, -2);
    return lua_convert::to_handle(L, -1);
}

void LuaTableRef::set(const QVariant &key, const QVariant &value) const
{
    if (!life())
        throw LuaError(QStringLiteral("no Lua table"));
    QMutexLocker lock(&life()->mutex);
    lua_State *L = push_table(*this);
    if (!L)
        throw LuaError(QStringLiteral("the Lua state is closed"));
    // The table's slot is remembered so that every exit, including a value conversion that throws,
    // cuts the stack back to just below it. lua_rawset pops the key and the value and runs no
    // __newindex.
    const int table = lua_gettop(L);
    LuaStackGuard guard(L);
    lua_convert::push(L, key);
    if (lua_isnil(L, -1)) {
        lua_settop(L, table - 1);
        throw LuaError(QStringLiteral("table index is nil"));
    }
    try {
        lua_convert::push(L, value);
    } catch (...) {
        lua_settop(L, table - 1);
        throw;
    }
    lua_rawset(L, table);
    lua_settop(L, table - 1);
}

// A missing key and a closed state both answer false, because get then answers an invalid variant.
bool LuaTableRef::contains(const QVariant &key) const
{
    return get(key).isValid();
}

int LuaTableRef::length() const
{
    if (!life())
        return 0;
    QMutexLocker lock(&life()->mutex);
    lua_State *L = push_table(*this);
    if (!L)
        return 0;
    // lua_objlen gives a border of the table, narrowed to int.
    const int n = int(lua_objlen(L, -1));
    lua_pop(L, 1);
    return n;
}

QVariantList LuaTableRef::keys() const
{
    QVariantList keys;
    if (!life())
        return keys;
    QMutexLocker lock(&life()->mutex);
    lua_State *L = push_table(*this);
    if (!L)
        return keys;
    const int table = lua_gettop(L);
    lua_pushnil(L);
    // lua_next needs the key left on top for its next step, so each round pops only the value.
    while (lua_next(L, table)) {
        keys.append(lua_convert::to_handle(L, -2));
        lua_pop(L, 1);
    }
    lua_settop(L, table - 1);
    return keys;
}

QVariantMap LuaTableRef::to_map() const
{
    return convert_table<QVariantMap>(
        *this, [](lua_State *L, int index) { return lua_convert::table_to_map(L, index); });
}

QVariantList LuaTableRef::to_list() const
{
    return convert_table<QVariantList>(
        *this, [](lua_State *L, int index) { return lua_convert::table_to_list(L, index); });
}

QVariant LuaTableRef::to_variant() const
{
    return convert_table<QVariant>(
        *this, [](lua_State *L, int index) { return lua_convert::to_variant(L, index); });
}
