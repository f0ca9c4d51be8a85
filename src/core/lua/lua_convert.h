#pragma once

#include "core/lua/lua_convert_limits.h"
#include "core/lua/lua_host_function.h"
#include "core/lua/lua_host_object.h"
#include "core/lua/lua_table_data.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <lua.hpp>

// Conversions between Lua values and QVariant. Every reader that copies tables checks
// LuaConvertLimits and throws LuaError on a cycle, too deep nesting or too much data.
namespace lua_convert {

// Pushes one host value: invalid → nil; bool; integers and reals → number; QString → UTF-8
// string; QByteArray → the exact bytes; QStringList, QVariantList → array 1..n; QVariantMap,
// QVariantHash → table; LuaTableData → table with its keys; LuaTableRef, LuaFunctionRef → that
// value; LuaObjectPtr → a handle; LuaHostFunction → a function. Other types push their text
// when QVariant can make one, otherwise nil. Throws LuaError when nesting exceeds the limit.
void push(lua_State *L, const QVariant &value, const LuaConvertLimits &limits = {});
void push_map(lua_State *L, const QVariantMap &map, const LuaConvertLimits &limits = {});
void push_list(lua_State *L, const QVariantList &list, const LuaConvertLimits &limits = {});

// A C++ callable as a Lua function; the callable is freed when Lua collects the function.
void push_function(lua_State *L, LuaHostFunction fn);
// A host object as a handle (userdata) whose methods take both `:` and `.` calls.
void push_object(lua_State *L, LuaObjectPtr object);
// The host object behind the handle at `index`, or null.
LuaObjectPtr to_object(lua_State *L, int index);

// One stack value without copying tables: tables as LuaTableRef, functions as LuaFunctionRef,
// host handles as LuaObjectPtr, other userdata and threads as nil.
QVariant to_handle(lua_State *L, int index);

// One stack value copied deeply: a table whose keys are exactly 1..n (n ≥ 1) becomes a
// QVariantList, any other table a QVariantMap (number keys written as text); functions become
// LuaFunctionRef, host handles LuaObjectPtr.
QVariant to_variant(lua_State *L, int index, const LuaConvertLimits &limits = {});

// Every key/value pair of the table at `index`; nested tables become maps as well.
QVariantMap table_to_map(lua_State *L, int index, const LuaConvertLimits &limits = {});
// t[1], t[2], … up to the first nil; elements that are tables become maps.
QVariantList table_to_list(lua_State *L, int index, const LuaConvertLimits &limits = {});
// The table with its keys kept as they are, in traversal order; nested tables as LuaTableData,
// functions as LuaFunctionRef.
LuaTableData table_to_data(lua_State *L, int index, const LuaConvertLimits &limits = {});

// The text Lua's tostring would give for simple values ("nil", "true", numbers as %.14g).
QString to_display_string(lua_State *L, int index);

} // namespace lua_convert
