#pragma once

// The C++ face of the embedded Lua: include this one header to expose host functions and
// objects to Lua, hold Lua functions and tables, and convert values both ways.
//
//   LuaHostFunction   std::function<QVariantList(LuaArgs &)>; the list is the Lua results
//   LuaArgs           the arguments, indexed from 0 (to_int, to_string, table, function, object)
//   LuaHostObject     interface of an object Lua sees as a handle; LuaDynamicObject builds one
//                     from lambdas. `obj:m(a)` and `obj.m(a)` both pass only `a`.
//   LuaFunctionRef    a Lua function kept by C++; call() is protected and time-limited
//   LuaTableRef       a Lua table kept by C++, read by key
//   LuaTableData      a table copied with its keys and traversal order kept
//   lua_convert::     push / to_handle / to_variant / table_to_map / table_to_list / ...
//   LuaStackGuard     restores the stack height on scope exit
//   LuaState          owns a state with memory cap and time-out; LuaState::pcall
//
// Example: a host object with a method returning two results, and a callback from Lua.
//
//     auto api = std::make_shared<LuaDynamicObject>("api");
//     api->add_method("getXY", [](LuaArgs &) { return QVariantList{10, 20}; });
//     api->add_method("onDone", [](LuaArgs &args) {
//         LuaFunctionRef fn = args.function(0);        // kept after the call returns
//         LuaCallResult r = fn.call({QStringLiteral("ok")});
//         if (!r.ok)
//             qWarning() << r.error;
//         return QVariantList{};
//     });
//     get_lua_runtime().register_global("api", QVariant::fromValue(LuaObjectPtr(api)));
//     // Lua: local x, y = api:getXY()   -- or api.getXY(); x == 10, y == 20
//
// Threading: every handle locks its state's recursive mutex, so handles of the syntax-check
// engine may be used from worker threads; the working runtime belongs to the GUI thread.

#include "core/lua/lua_args.h"
#include "core/lua/lua_convert.h"
#include "core/lua/lua_convert_limits.h"
#include "core/lua/lua_dynamic_object.h"
#include "core/lua/lua_error.h"
#include "core/lua/lua_function_ref.h"
#include "core/lua/lua_host_function.h"
#include "core/lua/lua_host_object.h"
#include "core/lua/lua_stack_guard.h"
#include "core/lua/lua_state.h"
#include "core/lua/lua_table_data.h"
#include "core/lua/lua_table_ref.h"
