#pragma once

#include <cstddef>

#include <lua.hpp>

// Lua 5.1 loads precompiled chunks without checking them, and crafted bytecode can read and
// write the process's memory. Every way a script has of loading code takes source text only:
// load, loadstring, loadfile, dofile and require's loader of Lua files refuse a binary chunk
// with an error ("attempt to load a binary chunk"), and otherwise behave as the standard ones.
namespace lua_chunk_guard {

constexpr char BINARY_REFUSED[] = "attempt to load a binary chunk (only source text is loaded)";

// True when `code` would be read as a precompiled chunk.
inline bool is_binary(const char *code, std::size_t size)
{
    return size > 0 && code[0] == LUA_SIGNATURE[0];
}

// Called once on a fresh state, after the standard libraries are open.
void install(lua_State *L);

} // namespace lua_chunk_guard
