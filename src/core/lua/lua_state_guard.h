#pragma once

#include <lua.hpp>

// What scripts may not do to the state they run in. They cannot switch the time limit off:
// `debug.sethook` leaves the tool's hook alone, every new coroutine gets it, and no script can
// give a userdata a Lua finalizer (Lua runs no hooks inside finalizers), so `newproxy` is gone
// and userdata metatables cannot be reached. Nor can they crash the program through the debug
// library: the environments of C functions and userdata and the locals of C frames stay as they
// are, and `debug.getregistry` is gone.
namespace lua_state_guard {

// Called once on a fresh state, after the standard libraries are open.
void install(lua_State *L);

} // namespace lua_state_guard
