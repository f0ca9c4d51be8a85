#pragma once

// The Lua half of the simulated agent's script context: the file functions mapped into the
// device home, print with its buffer, table.deep_copy / deep_print, and the sandbox (no shell,
// no C modules, no hooks). Run once per script state with the host helpers as arguments.
extern const char SIM_LUA_PRELUDE[];
