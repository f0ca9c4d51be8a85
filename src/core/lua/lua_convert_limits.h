#pragma once

#include <QtGlobal>

// Bounds on copying tables between Lua and C++, so a hostile table (cyclic, deeply nested,
// enormous) ends in a clear LuaError instead of a crash or an exhausted process.
struct LuaConvertLimits
{
    int max_depth = 64;
    qsizetype max_entries = 1000000;
    qsizetype max_string_bytes = 16 * 1024 * 1024;
    qsizetype max_total_bytes = 64 * 1024 * 1024;
};
