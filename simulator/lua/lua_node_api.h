#pragma once

#include "core/lua/lua_host_function.h"

#include <memory>

#include <lua.hpp>

class ScriptContext;

// The `node` API over the device's node tree: node.app() gives the root element; elements have
// the fields text, desc, id, type, bounds, clickable, scrollable, editable and the methods
// isValid() and children(); el:text(T), el:scrollable() and el:editable() start a query over
// the element's subtree, refined by the same calls and by timeout(ms), and ended by exists(),
// find(), tryClick(), tryScroll(direction) or tryInput(text). node.tap, node.longTap,
// node.back, node.home, node.recents and every try* record an action for /_sim/actions.
namespace lua_node_api {

void install(lua_State *L, const std::shared_ptr<ScriptContext> &context);

// The __call of strings and booleans: `el:text("x")` reads the field `text` of `el` (a string)
// and calls it with `el` and "x"; this turns that call into the query the name asked for.
LuaHostFunction dual_call(const std::shared_ptr<ScriptContext> &context);

} // namespace lua_node_api
