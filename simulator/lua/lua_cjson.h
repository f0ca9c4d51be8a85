#pragma once

#include <lua.hpp>

// `cjson.encode` / `cjson.decode` for scripts (also reachable as require "cjson"): tables whose
// keys are exactly 1..n become arrays, other tables objects, an empty table "{}"; JSON null
// reads as nil. Functions and other host values cannot be encoded.
namespace lua_cjson {

void install(lua_State *L);

} // namespace lua_cjson
