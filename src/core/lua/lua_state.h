#pragma once

#include "core/lua/lua_state_life.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <cstddef>
#include <memory>
#include <optional>

#include <lua.hpp>

// Owns one Lua 5.1 state with the standard libraries. Its allocator refuses to grow the state
// beyond `memory_limit` while Lua code runs (the script then gets Lua's memory error), and an
// instruction-count hook stops any protected call that runs longer than `time_limit_ms`.
class LuaState
{
public:
    static constexpr std::size_t DEFAULT_MEMORY_LIMIT = 256u * 1024u * 1024u;
    static constexpr int DEFAULT_TIME_LIMIT_MS = 3000;

    explicit LuaState(std::size_t memory_limit = DEFAULT_MEMORY_LIMIT,
                      int time_limit_ms = DEFAULT_TIME_LIMIT_MS);
    ~LuaState();
    LuaState(const LuaState &) = delete;
    LuaState &operator=(const LuaState &) = delete;

    lua_State *get() const { return m_life->L; }
    const std::shared_ptr<LuaStateLife> &life() const { return m_life; }
    QRecursiveMutex &mutex() const { return m_life->mutex; }

    void set_memory_limit(std::size_t bytes);
    void set_time_limit_ms(int ms);
    // Ends the running call (and every later instruction of it) once `check` answers true;
    // `check` is asked from the hook, on whatever thread runs the script.
    void set_stop_check(std::function<bool()> check);
    std::size_t memory_used() const { return m_life->memory_used; }

    // lua_pcall with the time limit and memory cap in force. On failure the error value is
    // popped and its message returned; on success `nresults` values are left on the stack.
    // The hook is armed again before every call, and time spent in host code called from Lua
    // (a dialog waiting for the user) does not count. The collector runs only inside calls.
    static std::optional<QString> pcall(lua_State *L, int nargs, int nresults);
    // The same for a C function taking the `nargs` values on top of the stack: host work that
    // can reach a metamethod (a global lookup, a __tostring) runs this way. `fn` must hold no
    // C++ objects, since a Lua error leaves it with a long jump.
    static std::optional<QString> protected_call(lua_State *L, lua_CFunction fn, int nargs,
                                                 int nresults);
    // Gives a thread (a new coroutine) the time-limit hook.
    static void arm_hook(lua_State *L);
    // For C functions that work long without running Lua instructions (pattern matching): raises
    // the stop or time-out error, as the hook would, once the running call is asked to stop or
    // has used its time; otherwise returns at once. Call it only where a long jump skips no
    // C++ object.
    static void check_limits(lua_State *L);

    // Compiles `code` and leaves the chunk on the stack, or returns the compiler's message.
    // Source text only: a precompiled chunk is refused (Lua 5.1 does not check its bytecode).
    static std::optional<QString> load(lua_State *L, const QByteArray &code,
                                       const QByteArray &chunk_name);

    // Runs a chunk; its results are converted as handles. An error leaves `error` set.
    static bool run(lua_State *L, const QByteArray &code, const QByteArray &chunk_name,
                    QVariantList *results, QString *error);

    // Pushes the global `name`, looked up inside a protected call (the global table may have
    // metamethods of a script's making); on failure nothing is pushed.
    static std::optional<QString> get_global(lua_State *L, const char *name);
    // dofile(path), the path handed over as a string value; leaves `nresults` values on success.
    static std::optional<QString> dofile(lua_State *L, const QString &path, int nresults);
    // The same with every result converted as a handle. An error leaves `error` set.
    static bool run_file(lua_State *L, const QString &path, QVariantList *results, QString *error);

    // The value at `index` as Lua's tostring gives it (__tostring included), run protected;
    // throws LuaError when __tostring fails.
    static QString to_text(lua_State *L, int index);

    // The message of an error value on the stack (strings as they are, other values described).
    static QString error_message(lua_State *L, int index);

private:
    std::shared_ptr<LuaStateLife> m_life;
};
