/*
 * Builds a Lua state for checks with a deadline, a memory cap and a cancel flag, stripped once by
 * a prelude. The stop check set here ends running Lua when the flag turns true or the deadline
 * passes. call restarts the deadline for each call and turns failures into messages for the user.
 * Printed text piles up until take_print_output empties it.
 */
#include "core/screen_match/check_sandbox.h"

#include "core/lua/lua_convert.h"
#include "core/lua/lua_stack_guard.h"

#include <utility>

namespace {

// Runs once in each new sandbox, before any check: removes what a check must not reach and puts
// guarded loaders in place of the originals, which stay only as upvalues (and upvalues cannot be
// reached once the debug library is gone).
const char SANDBOX_PRELUDE[] = R"lua(
local loadstring, type, concat, byte = loadstring, type, table.concat, string.byte
io, package, require, module, dofile, loadfile = nil, nil, nil, nil, nil, nil
string.dump = nil
debug = { traceback = debug.traceback }
local os_time, os_clock, os_date, os_difftime = os.time, os.clock, os.date, os.difftime
os = { time = os_time, clock = os_clock, date = os_date, difftime = os_difftime }
_G.loadstring = function(text, name)
    if type(text) == "string" and byte(text, 1) == 27 then
        return nil, "binary chunks are not allowed"
    end
    return loadstring(text, name)
end
local guarded_loadstring = _G.loadstring
_G.load = function(reader, name)
    if type(reader) ~= "function" then
        return nil, "load expects a function"
    end
    local parts = {}
    while true do
        local part = reader()
        if part == nil or part == "" then break end
        if type(part) ~= "string" then return nil, "reader function must return a string" end
        parts[#parts + 1] = part
    end
    return guarded_loadstring(concat(parts), name)
end
)lua";

} // namespace

CheckSandbox::CheckSandbox(int time_limit_ms, std::size_t memory_limit)
    : m_state(memory_limit, time_limit_ms), m_time_limit_ms(time_limit_ms),
      m_memory_limit(memory_limit)
{
    // Cancel is tested before the deadline, so a cancelled call reports as cancelled;
    // m_deadline_passed lets call tell a timeout from other errors.
    m_state.set_stop_check([this] {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            return true;
        if (std::chrono::steady_clock::now() >= m_deadline) {
            m_deadline_passed = true;
            return true;
        }
        return false;
    });
    lua_State *L = m_state.get();
    LuaStackGuard guard(L);
    // The prelude itself runs under the stop check, so it needs a deadline before it starts.
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_time_limit_ms);
    // A prelude that fails to compile or run would leave the state unstripped, so construction
    // aborts instead.
    if (LuaState::load(L, QByteArray(SANDBOX_PRELUDE), "=sandbox") || LuaState::pcall(L, 0, 0))
        qFatal("the check sandbox prelude does not run");
    install_print();
}

void CheckSandbox::install_print()
{
    lua_State *L = m_state.get();
    lua_convert::push_function(L, [this](LuaArgs &args) -> QVariantList {
        if (m_print_truncated)
            return {};
        QString line = args.joined() + QLatin1Char('\n');
        // Output is capped at PRINT_LIMIT: with 8000 characters kept and a 300-character line, the
        // line is cut to 192 and the note is added, after which prints are dropped until the next
        // take.
        if (m_print.size() + line.size() > PRINT_LIMIT) {
            line.truncate(std::max<qsizetype>(0, PRINT_LIMIT - m_print.size()));
            line += QStringLiteral("…（输出过长，后面的已省略）\n");
            m_print_truncated = true;
        }
        m_print += line;
        return {};
    });
    lua_setglobal(L, "print");
}

std::optional<QString> CheckSandbox::load(const QByteArray &code, const QByteArray &chunk_name)
{
    // Lua binary chunks begin with the escape byte, so a leading 0x1b is refused before compiling.
    if (code.startsWith('\x1b'))
        return QStringLiteral("不接受预编译的 Lua 代码");
    return LuaState::load(m_state.get(), code, chunk_name);
}

std::optional<QString> CheckSandbox::call(int nargs, int nresults)
{
    m_deadline_passed = false;
    // Each call gets the full time limit from now, and the flag is cleared so a timeout from an
    // earlier call is not reported again.
    m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_time_limit_ms);
    std::optional<QString> error = LuaState::pcall(m_state.get(), nargs, nresults);
    if (!error)
        return error;
    // Failures are sorted as cancel, then deadline, then memory; a message containing the stop
    // text also counts as a timeout.
    if (m_cancel && m_cancel->load(std::memory_order_relaxed))
        return QStringLiteral("已取消");
    if (m_deadline_passed || error->contains(QStringLiteral("and was stopped")))
        return QStringLiteral("检查运行超过 %1 毫秒，已停止").arg(m_time_limit_ms);
    // The memory cap is shown in whole MiB, so the default of 64 * 1024 * 1024 bytes reads as 64.
    if (*error == QLatin1String("not enough memory"))
        return QStringLiteral("检查用尽了内存上限 (%1 MB)，已停止")
            .arg(qulonglong(m_memory_limit / (1024 * 1024)));
    return error;
}

QString CheckSandbox::take_print_output()
{
    m_print_truncated = false;
    return std::exchange(m_print, QString());
}
