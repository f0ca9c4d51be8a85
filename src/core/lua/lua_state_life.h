#pragma once

#include <QRecursiveMutex>

#include <chrono>
#include <cstddef>
#include <memory>

#include <lua.hpp>

// Book-keeping shared by a Lua state and every handle into it. It outlives the state: handles
// check `L` (null once the state is closed) under `mutex` before they touch it, and the
// allocator and the time-out hook of the state read their limits from here.
struct LuaStateLife
{
    lua_State *L = nullptr;
    QRecursiveMutex mutex;

    std::size_t memory_used = 0;
    std::size_t memory_limit = 0;

    int time_limit_ms = 0;
    std::chrono::steady_clock::time_point deadline;
    bool deadline_active = false;
    bool timed_out = false;
    int protected_depth = 0;
    // The cap is not enforced while host code pushes values: a refused allocation there would
    // unwind through C++ frames.
    int host_depth = 0;
    // The collector runs eagerly once the state holds a third of its cap.
    bool gc_eager = false;

    // The life record of any state made by LuaState (null for foreign states).
    static std::shared_ptr<LuaStateLife> of(lua_State *L);
};
