/*
 * Registers named check functions in two registry tables through a global check that works only
 * while m_collecting is set, which the loaders set around their sandbox call. The closure reaches
 * that flag and m_names through a userdata upvalue holding their addresses. run fetches a check by
 * position, attaches an optional trace for the call and turns its results into a verdict.
 */
#include "core/screen_match/check_suite.h"

#include "core/lua/lua_stack_guard.h"
#include "core/screen_match/screen_lua.h"

#include <QElapsedTimer>

namespace screen_match {

namespace {

// Registry tables: the check functions in order, and their names (for the duplicate test).
const char CHECKS[] = "qrv.checks";
const char CHECK_NAMES[] = "qrv.check_names";

struct Collector
{
    bool *collecting;
    QStringList *names;
};

// check(name, fn) while a checks file loads. Raises only before any C++ object exists.
int check_function(lua_State *L)
{
    auto *collector = static_cast<Collector *>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!*collector->collecting)
        return luaL_error(L, "check() 只能在加载检查文件时调用");
    if (lua_type(L, 1) != LUA_TSTRING || lua_objlen(L, 1) == 0)
        return luaL_error(L, "check: 第 1 个参数应为检查名称（非空文本）");
    if (lua_type(L, 2) != LUA_TFUNCTION)
        return luaL_error(L, "check: 第 2 个参数应为函数");
    lua_getfield(L, LUA_REGISTRYINDEX, CHECK_NAMES);
    lua_pushvalue(L, 1);
    // The names table maps each name to true, so a non-nil lookup means the name is already taken.
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return luaL_error(L, "check: 检查名称重复: %s", lua_tostring(L, 1));
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, CHECKS);
    // New checks go at count + 1, so table position i + 1 holds the check that run calls for index
    // i.
    const int count = int(lua_objlen(L, -1));
    if (count >= CheckSuite::MAX_CHECKS)
        return luaL_error(L, "check: 检查太多（最多 %d 个）", CheckSuite::MAX_CHECKS);
    // Stack: name, function, names table, checks table; the function goes into checks and the name
    // into the table at -4.
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, count + 1);
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 1);
    lua_rawset(L, -4);
    size_t length = 0;
    const char *name = lua_tolstring(L, 1, &length);
    // The name is appended only after every possible error, so m_names and the registry tables
    // list the same checks in the same order.
    collector->names->append(QString::fromUtf8(name, qsizetype(length)));
    return 0;
}

} // namespace

CheckSuite::CheckSuite(int time_limit_ms)
    : m_sandbox(time_limit_ms), m_binding(std::make_shared<ScreenBinding>())
{
    lua_State *L = m_sandbox.state();
    LuaStackGuard guard(L);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, CHECKS);
    lua_newtable(L);
    lua_setfield(L, LUA_REGISTRYINDEX, CHECK_NAMES);
    auto *collector = static_cast<Collector *>(lua_newuserdata(L, sizeof(Collector)));
    *collector = Collector{&m_collecting, &m_names};
    lua_pushcclosure(L, check_function, 1);
    lua_setglobal(L, "check");
    screen_lua::install(L, m_binding);
}

bool CheckSuite::load_file_code(const QByteArray &code, const QString &file_name, QString *error)
{
    lua_State *L = m_sandbox.state();
    LuaStackGuard guard(L);
    if (auto message = m_sandbox.load(code, "@" + file_name.toUtf8())) {
        *error = *message;
        return false;
    }
    const qsizetype before = m_names.size();
    m_collecting = true;
    std::optional<QString> message = m_sandbox.call(0, 0);
    m_collecting = false;
    // Whatever the file printed while loading is discarded, so it does not show up in the first
    // run's output.
    m_sandbox.take_print_output();
    if (message) {
        *error = *message;
        return false;
    }
    if (m_names.size() == before) {
        *error = QStringLiteral("%1 没有定义任何检查（用 check(\"名称\", function() ... end)）")
                     .arg(file_name);
        return false;
    }
    return true;
}

bool CheckSuite::add_check(const QString &name, const QByteArray &body, QString *error)
{
    lua_State *L = m_sandbox.state();
    LuaStackGuard guard(L);
    if (auto message = m_sandbox.load(body, "=" + name.toUtf8())) {
        *error = *message;
        return false;
    }
    // Rearranges the stack from the compiled body to check, name, body, so the body is registered
    // through the global check and gets the same name, duplicate and limit tests.
    lua_pushstring(L, "check");
    lua_gettable(L, LUA_GLOBALSINDEX);
    lua_insert(L, -2);
    const QByteArray name_bytes = name.toUtf8();
    lua_pushlstring(L, name_bytes.constData(), size_t(name_bytes.size()));
    lua_insert(L, -2);
    m_collecting = true;
    std::optional<QString> message = m_sandbox.call(2, 0);
    m_collecting = false;
    if (message) {
        *error = *message;
        return false;
    }
    return true;
}

CheckRun CheckSuite::run(int index, bool with_trace)
{
    CheckRun result;
    lua_State *L = m_sandbox.state();
    LuaStackGuard guard(L);
    lua_getfield(L, LUA_REGISTRYINDEX, CHECKS);
    lua_rawgeti(L, -1, index + 1);
    lua_remove(L, -2);
    if (!lua_isfunction(L, -1)) {
        result.verdict.outcome = CheckVerdict::Outcome::ERROR;
        result.verdict.error = QStringLiteral("没有第 %1 个检查").arg(index + 1);
        return result;
    }
    // base is the slot below the function, so after the call the results are the values above it.
    const int base = lua_gettop(L) - 1;
    m_binding->set_trace(with_trace ? &result.trace : nullptr);
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> error = m_sandbox.call(0, LUA_MULTRET);
    result.verdict.ms = double(timer.nsecsElapsed()) / 1e6;
    // The trace pointer refers to this local result, so it is cleared before returning.
    m_binding->set_trace(nullptr);
    result.output = m_sandbox.take_print_output();
    if (error) {
        result.verdict.outcome = CheckVerdict::Outcome::ERROR;
        result.verdict.error = *error;
        return result;
    }
    // verdict_from_results builds a fresh verdict, so the measured time is saved and put back.
    const double ms = result.verdict.ms;
    result.verdict = verdict_from_results(L, lua_gettop(L) - base);
    result.verdict.ms = ms;
    return result;
}

} // namespace screen_match
