#pragma once

#include <memory>

#include <QString>

class LuaState;
class ScriptContext;

// Gives a fresh Lua state the simulated agent's script context: VYK_HOME_PATH, the file
// functions mapped into the device home, print and print.out(), nLog, sys.msleep and sleep,
// http.post, cjson, table.deep_copy / deep_print and the node API.
namespace sim_lua_api {

bool install(LuaState &state, const std::shared_ptr<ScriptContext> &context, QString *error);

// The stop hook: makes the running script end soon after its context asks it to stop. Runs
// only on the thread that set `context` as current.
void set_current(ScriptContext *context);
void install_stop_hook(LuaState &state);

} // namespace sim_lua_api
