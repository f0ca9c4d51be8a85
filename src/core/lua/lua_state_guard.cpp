#include "core/lua/lua_state_guard.h"

#include "core/lua/lua_state.h"

// Every function here runs inside Lua and may raise Lua errors, so none holds a C++ object.
namespace {

// Registry table of the library functions the guards stand in front of. The registry itself is
// out of the scripts' reach once `debug.getregistry` is gone.
const char ORIGINALS[] = "qrv.guarded_originals";

// Calls the original library function `name` with the arguments on the stack.
int call_original(lua_State *L, const char *name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, ORIGINALS);
    lua_getfield(L, -1, name);
    lua_replace(L, -2);
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// debug.sethook changes nothing and debug.gethook reports no hook of the script's own.
int hooks_stay(lua_State *)
{
    return 0;
}

int guarded_create(lua_State *L)
{
    const int n = call_original(L, "create");
    if (lua_isthread(L, -1))
        LuaState::arm_hook(lua_tothread(L, -1));
    return n;
}

int guarded_wrap(lua_State *L)
{
    const int n = call_original(L, "wrap");
    // The coroutine is the wrapper's only upvalue.
    if (lua_getupvalue(L, -1, 1)) {
        if (lua_isthread(L, -1))
            LuaState::arm_hook(lua_tothread(L, -1));
        lua_pop(L, 1);
    }
    return n;
}

// A userdata shows only what its __metatable field offers, as getmetatable does.
int guarded_getmetatable(lua_State *L)
{
    luaL_checkany(L, 1);
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return call_original(L, "getmetatable");
    if (!luaL_getmetafield(L, 1, "__metatable"))
        lua_pushnil(L);
    return 1;
}

int guarded_setmetatable(lua_State *L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA)
        return luaL_error(L, "the metatable of a userdata cannot be changed");
    return call_original(L, "setmetatable");
}

int guarded_setfenv(lua_State *L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA || lua_iscfunction(L, 1))
        return luaL_error(L, "the environment of a userdata or C function cannot be changed");
    return call_original(L, "setfenv");
}

// debug.setlocal as the library has it, refusing the frames of C functions.
int guarded_setlocal(lua_State *L)
{
    int arg = 0;
    lua_State *thread = L;
    if (lua_isthread(L, 1)) {
        arg = 1;
        thread = lua_tothread(L, 1);
    }
    lua_Debug ar;
    if (!lua_getstack(thread, luaL_checkint(L, arg + 1), &ar))
        return luaL_argerror(L, arg + 1, "level out of range");
    lua_getinfo(thread, "S", &ar);
    if (ar.what[0] == 'C')
        return luaL_error(L, "the locals of a C function cannot be changed");
    const int local = luaL_checkint(L, arg + 2);
    luaL_checkany(L, arg + 3);
    lua_settop(L, arg + 3);
    lua_xmove(L, thread, 1);
    lua_pushstring(L, lua_setlocal(thread, &ar, local));
    return 1;
}

// Saves library.name among the originals and puts `guard` in its place.
void replace(lua_State *L, int library, const char *name, lua_CFunction guard)
{
    lua_getfield(L, LUA_REGISTRYINDEX, ORIGINALS);
    lua_getfield(L, library, name);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
    lua_pushcfunction(L, guard);
    lua_setfield(L, library, name);
}

} // namespace

namespace lua_state_guard {

void install(lua_State *L)
{
    const int top = lua_gettop(L);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, ORIGINALS);

    lua_pushnil(L);
    lua_setglobal(L, "newproxy");

    luaL_getmetatable(L, "FILE*");
    if (lua_istable(L, -1)) {
        lua_pushliteral(L, "FILE*");
        lua_setfield(L, -2, "__metatable");
    }
    lua_settop(L, top);

    lua_getglobal(L, "coroutine");
    if (lua_istable(L, -1)) {
        const int coroutine = lua_gettop(L);
        replace(L, coroutine, "create", guarded_create);
        replace(L, coroutine, "wrap", guarded_wrap);
    }
    lua_settop(L, top);

    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        const int debug = lua_gettop(L);
        lua_pushcfunction(L, hooks_stay);
        lua_setfield(L, debug, "sethook");
        lua_pushcfunction(L, hooks_stay);
        lua_setfield(L, debug, "gethook");
        lua_pushnil(L);
        lua_setfield(L, debug, "getregistry");
        replace(L, debug, "getmetatable", guarded_getmetatable);
        replace(L, debug, "setmetatable", guarded_setmetatable);
        replace(L, debug, "setfenv", guarded_setfenv);
        lua_pushcfunction(L, guarded_setlocal);
        lua_setfield(L, debug, "setlocal");
    }
    lua_settop(L, top);
}

} // namespace lua_state_guard
