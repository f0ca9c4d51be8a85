#pragma once

#include <lua.hpp>

// Puts the Lua stack back to the height it had at construction, whatever path leaves the scope.
class LuaStackGuard
{
public:
    explicit LuaStackGuard(lua_State *L) : m_state(L), m_top(L ? lua_gettop(L) : 0) {}
    ~LuaStackGuard()
    {
        if (m_state)
            lua_settop(m_state, m_top);
    }
    LuaStackGuard(const LuaStackGuard &) = delete;
    LuaStackGuard &operator=(const LuaStackGuard &) = delete;

    int top() const { return m_top; }
    // Keeps `n` values pushed since construction (they stay on the stack after the guard).
    void keep(int n) { m_top += n; }

private:
    lua_State *m_state;
    int m_top;
};
