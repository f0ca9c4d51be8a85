#pragma once

#include "core/lua/lua_state.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>

// A Lua state for colour and image checks: the tool's guarded state (time and memory caps), with
// every way to files, processes, modules and the debug library taken away and binary chunks
// refused, so a check sees only Lua itself and what its owner installs (the screen module).
// `print` collects into a small buffer the owner can read. One thread at a time.
class CheckSandbox
{
public:
    static constexpr std::size_t MEMORY_LIMIT = 64u * 1024u * 1024u;
    static constexpr int TIME_LIMIT_MS = 5000;
    // Print output kept per run; what goes beyond is dropped with a note.
    static constexpr qsizetype PRINT_LIMIT = 8 * 1024;

    explicit CheckSandbox(int time_limit_ms = TIME_LIMIT_MS,
                          std::size_t memory_limit = MEMORY_LIMIT);

    lua_State *state() const { return m_state.get(); }
    int time_limit_ms() const { return m_time_limit_ms; }

    // Ends the running call soon after it turns true (checked between Lua instructions).
    void set_cancel_flag(const std::atomic<bool> *cancel) { m_cancel = cancel; }

    // Compiles text; refuses nothing Lua itself accepts except binary chunks.
    std::optional<QString> load(const QByteArray &code, const QByteArray &chunk_name);
    // Calls the function under `nargs` arguments on top of the stack, with a wall-clock limit
    // that counts the time spent in host functions too (a loop of searches cannot outlast it).
    // Leaves `nresults` results on success; on failure the message, in the user's words when it
    // was the limit, the memory cap or a cancel.
    std::optional<QString> call(int nargs, int nresults);

    // What print wrote since the last take.
    QString take_print_output();

private:
    void install_print();

    LuaState m_state;
    int m_time_limit_ms;
    std::size_t m_memory_limit;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_deadline_passed = false;
    const std::atomic<bool> *m_cancel = nullptr;
    QString m_print;
    bool m_print_truncated = false;
};
