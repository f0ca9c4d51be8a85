/*
 * Keeps Lua values alive for C++ code through one registry reference that all copies of a LuaRef
 * share. The shared Slot pairs that reference with the state's LuaStateLife. Every access takes
 * that life's mutex and checks its L, which is null once the state has closed, so a handle that
 * outlives its state answers nil or false.
 */
#include "core/lua/lua_ref.h"

#include <QMutexLocker>

struct LuaRef::Slot
{
    std::shared_ptr<LuaStateLife> life;
    int ref = LUA_NOREF;

    // Skips the unref once the state has closed.
    ~Slot()
    {
        QMutexLocker lock(&life->mutex);
        if (life->L)
            luaL_unref(life->L, LUA_REGISTRYINDEX, ref);
    }
};

LuaRef::LuaRef(lua_State *L, int index)
{
    std::shared_ptr<LuaStateLife> life = LuaStateLife::of(L);
    // Nil, no value, or a state without a life record all give an empty handle.
    if (!life || lua_isnoneornil(L, index))
        return;
    QMutexLocker lock(&life->mutex);
    lua_pushvalue(L, index);
    auto slot = std::make_shared<Slot>();
    slot->life = std::move(life);
    slot->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    m_slot = std::move(slot);
}

bool LuaRef::valid() const
{
    if (!m_slot)
        return false;
    QMutexLocker lock(&m_slot->life->mutex);
    return m_slot->life->L != nullptr;
}

bool LuaRef::push(lua_State *L) const
{
    // A thread of another state is rejected before the mutex is taken.
    if (!m_slot || LuaStateLife::of(L) != m_slot->life) {
        lua_pushnil(L);
        return false;
    }
    QMutexLocker lock(&m_slot->life->mutex);
    if (!m_slot->life->L) {
        lua_pushnil(L);
        return false;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_slot->ref);
    return true;
}

std::shared_ptr<LuaStateLife> LuaRef::life() const
{
    return m_slot ? m_slot->life : nullptr;
}

lua_State *LuaRef::state() const
{
    if (!m_slot)
        return nullptr;
    QMutexLocker lock(&m_slot->life->mutex);
    return m_slot->life->L;
}

// An empty handle or a closed state answers LUA_TNIL.
int LuaRef::value_type() const
{
    lua_State *L = state();
    if (!L)
        return LUA_TNIL;
    QMutexLocker lock(&m_slot->life->mutex);
    push(L);
    const int type = ::lua_type(L, -1);
    lua_pop(L, 1);
    return type;
}

bool LuaRef::same_value(const LuaRef &other) const
{
    lua_State *L = state();
    // Handles from different states are never equal.
    if (!L || other.life() != life())
        return false;
    QMutexLocker lock(&m_slot->life->mutex);
    push(L);
    other.push(L);
    const bool same = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    return same;
}
