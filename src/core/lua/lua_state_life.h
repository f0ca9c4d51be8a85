#pragma once

#include <QRecursiveMutex>

#include <chrono>
#include <cstddef>
#include <functional>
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
    // Host code does not run on the script's clock: a script waiting for the user's answer in
    // a dialog is not running. `host_since` is when the host took over.
    std::chrono::steady_clock::time_point host_since;
    // The collector runs eagerly once the state holds a third of its cap.
    bool gc_eager = false;
    // Asked by the time-limit hook as well: an owner that stops scripts on request (not on a
    // clock) answers true to end the running call the same way a time-out does. Thread-safe.
    std::function<bool()> stop_requested;

    // Lua calls host code / host code returns to Lua.
    void enter_host()
    {
        if (host_depth++ == 0)
            host_since = std::chrono::steady_clock::now();
    }
    void leave_host()
    {
        if (--host_depth == 0)
            credit_host_time();
    }
    // Moves the deadline on by the time the host has had since `host_since`.
    void credit_host_time()
    {
        const auto now = std::chrono::steady_clock::now();
        if (deadline_active)
            deadline += now - host_since;
        host_since = now;
    }

    // The life record of any state made by LuaState (null for foreign states).
    static std::shared_ptr<LuaStateLife> of(lua_State *L);
};
