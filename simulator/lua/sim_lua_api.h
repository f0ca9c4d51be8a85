#pragma once

#include <memory>

#include <QString>

class LuaState;
class ScriptContext;

// Gives a fresh Lua state the simulated agent's script context: VYK_HOME_PATH, the file
// functions mapped into the device home, print and print.out(), nLog, sys.msleep and sleep,
// http.post, cjson, table.deep_copy / deep_print and the node API. The state's script ends
// soon after the context is asked to stop.
namespace sim_lua_api {

bool install(LuaState &state, const std::shared_ptr<ScriptContext> &context, QString *error);

} // namespace sim_lua_api
