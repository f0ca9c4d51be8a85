#pragma once

#include "core/lua/lua_state_life.h"

#include <memory>

#include <lua.hpp>

// A Lua value kept alive in the registry of its state. Copies share one registry slot, which is
// released when the last copy dies; a handle whose state has been closed is simply invalid.
class LuaRef
{
public:
    LuaRef() = default;
    // References the value at `index` of `L` (nil makes an invalid handle).
    LuaRef(lua_State *L, int index);

    // True while the value is held and its state is still open.
    bool valid() const;
    // Pushes the value onto `L` (a thread of the same state); pushes nil and answers false when
    // the handle is invalid or belongs to another state.
    bool push(lua_State *L) const;
    std::shared_ptr<LuaStateLife> life() const;
    // The state's main thread, or null once closed.
    lua_State *state() const;
    int value_type() const;

    bool same_value(const LuaRef &other) const;

private:
    struct Slot;
    std::shared_ptr<Slot> m_slot;
};
