#pragma once

#include <lua.hpp>

// string.find, match, gmatch (and its old name gfind) and gsub with Lua 5.1's results, built on
// lua_pattern's matcher, so that a pattern that backtracks without end stops at the state's time
// limit or stop request like any other Lua code. Strings reach them through their metatable
// as well (`s:find(p)`), since that indexes the string table.
namespace lua_string_search {

// Puts the four functions into the state's string table, in place of the standard ones.
void install(lua_State *L);

} // namespace lua_string_search
