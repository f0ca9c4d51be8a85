#pragma once

// Lua source of the runtime's compatibility globals and string methods; it pastes no path or
// other outside text.
extern const char LUA_RUNTIME_PRELUDE[];
