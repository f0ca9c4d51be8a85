#include "core/lua/lua_state.h"

#include "core/lua/lua_chunk_guard.h"
#include "core/lua/lua_convert.h"
#include "core/lua/lua_error.h"
#include "core/lua/lua_stack_guard.h"
#include "core/lua/lua_state_guard.h"
#include "core/lua/lua_string_search.h"

#include <QMutexLocker>

#include <cstdlib>

namespace {

// Instructions between two looks at the clock: cheap enough to be invisible, frequent enough to
// stop a tight loop within milliseconds of its deadline.
constexpr int HOOK_INSTRUCTION_COUNT = 4096;

// Format makers build many short-lived strings; collecting at 3x (not 2x) the live size halves
// the collector's work while the state is small.
constexpr int GC_PAUSE_RELAXED = 300;
constexpr int GC_PAUSE_EAGER = 100;

// The allocator keeps the life record weakly: a raw pointer whose target the LuaState keeps
// alive until after lua_close. The shared owner is parked in a registry-free side table.
struct LifeHolder
{
    std::weak_ptr<LuaStateLife> weak;
    LuaStateLife *life;
};

void *capped_alloc(void *ud, void *ptr, size_t osize, size_t nsize)
{
    auto *holder = static_cast<LifeHolder *>(ud);
    LuaStateLife *life = holder->life;
    if (nsize == 0) {
        std::free(ptr);
        life->memory_used -= ptr ? osize : 0;
        return nullptr;
    }
    const std::size_t old_size = ptr ? osize : 0;
    const bool enforce = life->protected_depth > 0 && life->host_depth == 0;
    if (enforce && nsize > old_size && life->memory_limit > 0 &&
        life->memory_used - old_size + nsize > life->memory_limit)
        return nullptr;
    void *grown = std::realloc(ptr, nsize);
    if (grown)
        life->memory_used = life->memory_used - old_size + nsize;
    return grown;
}

void end_call_when_over(lua_State *L, LuaStateLife *life);

void time_hook(lua_State *L, lua_Debug *)
{
    void *ud = nullptr;
    lua_getallocf(L, &ud);
    LuaStateLife *life = static_cast<LifeHolder *>(ud)->life;
    // Lua 5.1 has no emergency collection when an allocation is refused, so near the cap the
    // collector must not wait for the heap to triple.
    if (life->memory_limit > 0) {
        const bool eager = life->memory_used > life->memory_limit / 3;
        if (eager != life->gc_eager) {
            life->gc_eager = eager;
            lua_gc(L, LUA_GCSETPAUSE, eager ? GC_PAUSE_EAGER : GC_PAUSE_RELAXED);
            // A pause only counts from the next cycle: restart the count now.
            if (eager)
                lua_gc(L, LUA_GCCOLLECT, 0);
        }
    }
    // A coroutine stopped in an earlier call still carries the every-instruction count.
    if (!life->timed_out && lua_gethookcount(L) != HOOK_INSTRUCTION_COUNT)
        lua_sethook(L, time_hook, LUA_MASKCOUNT, HOOK_INSTRUCTION_COUNT);
    end_call_when_over(L, life);
}

// Raises the stop or time-out error when the running call's owner asked it to stop or its time
// is up; otherwise returns.
void end_call_when_over(lua_State *L, LuaStateLife *life)
{
    const bool stop = life->host_depth == 0 && life->stop_requested && life->stop_requested();
    if (!stop && !life->timed_out) {
        if (!life->deadline_active || life->host_depth > 0)
            return;
        if (std::chrono::steady_clock::now() < life->deadline)
            return;
    }
    const bool timed_out_before = life->timed_out;
    life->timed_out = true;
    // From now on every instruction raises, so a script that catches the error with pcall
    // cannot carry on: the error climbs out of every Lua frame, those of the main thread that
    // resumed this coroutine included.
    lua_sethook(L, time_hook, LUA_MASKCOUNT, 1);
    if (life->L && life->L != L)
        lua_sethook(life->L, time_hook, LUA_MASKCOUNT, 1);
    if (stop || (timed_out_before && !life->deadline_active))
        luaL_error(L, "script stopped");
    luaL_error(L, "script ran longer than %d ms and was stopped", life->time_limit_ms);
}

// The hook's instruction count for a state: every instruction once the call has run out of
// time, so the stop cannot be caught and carried on from.
int hook_count(const LuaStateLife *life)
{
    return life && life->timed_out ? 1 : HOOK_INSTRUCTION_COUNT;
}

int panic_handler(lua_State *L)
{
    // Only reachable through an error outside any protected call, which the layer avoids.
    qFatal("unprotected Lua error: %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
    return 0;
}

} // namespace

std::shared_ptr<LuaStateLife> LuaStateLife::of(lua_State *L)
{
    if (!L)
        return nullptr;
    void *ud = nullptr;
    if (lua_getallocf(L, &ud) != capped_alloc || !ud)
        return nullptr;
    return static_cast<LifeHolder *>(ud)->weak.lock();
}

LuaState::LuaState(std::size_t memory_limit, int time_limit_ms)
    : m_life(std::make_shared<LuaStateLife>())
{
    m_life->memory_limit = memory_limit;
    m_life->time_limit_ms = time_limit_ms;
    auto *holder = new LifeHolder{m_life, m_life.get()};
    lua_State *L = lua_newstate(capped_alloc, holder);
    if (!L) {
        delete holder;
        qFatal("cannot create a Lua state");
    }
    lua_atpanic(L, panic_handler);
    luaL_openlibs(L);
    lua_sethook(L, time_hook, LUA_MASKCOUNT, HOOK_INSTRUCTION_COUNT);
    lua_gc(L, LUA_GCSETPAUSE, GC_PAUSE_RELAXED);
    m_life->L = L;
    lua_state_guard::install(L);
    lua_chunk_guard::install(L);
    lua_string_search::install(L);
    // The collector runs only inside protected calls: a finalizer that fails while the host
    // builds tables would otherwise raise where nothing can catch it.
    lua_gc(L, LUA_GCSTOP, 0);
}

LuaState::~LuaState()
{
    QMutexLocker lock(&m_life->mutex);
    lua_State *L = m_life->L;
    if (!L)
        return;
    void *ud = nullptr;
    lua_getallocf(L, &ud);
    m_life->L = nullptr;
    lua_close(L);
    delete static_cast<LifeHolder *>(ud);
}

void LuaState::set_memory_limit(std::size_t bytes)
{
    QMutexLocker lock(&m_life->mutex);
    m_life->memory_limit = bytes;
}

void LuaState::set_time_limit_ms(int ms)
{
    QMutexLocker lock(&m_life->mutex);
    m_life->time_limit_ms = ms;
}

void LuaState::set_stop_check(std::function<bool()> check)
{
    QMutexLocker lock(&m_life->mutex);
    m_life->stop_requested = std::move(check);
}

void LuaState::check_limits(lua_State *L)
{
    void *ud = nullptr;
    if (lua_getallocf(L, &ud) != capped_alloc || !ud)
        return;
    end_call_when_over(L, static_cast<LifeHolder *>(ud)->life);
}

void LuaState::arm_hook(lua_State *L)
{
    std::shared_ptr<LuaStateLife> life = LuaStateLife::of(L);
    lua_sethook(L, time_hook, LUA_MASKCOUNT, hook_count(life.get()));
}

std::optional<QString> LuaState::pcall(lua_State *L, int nargs, int nresults)
{
    std::shared_ptr<LuaStateLife> life = LuaStateLife::of(L);
    LuaStateLife *raw = life.get();
    const int saved_host_depth = raw ? raw->host_depth : 0;
    bool outermost = false;
    if (raw) {
        outermost = raw->protected_depth == 0;
        if (saved_host_depth > 0)
            raw->credit_host_time();
        ++raw->protected_depth;
        raw->host_depth = 0;
        if (outermost) {
            raw->timed_out = false;
            raw->deadline_active = raw->time_limit_ms > 0;
            raw->deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(raw->time_limit_ms);
            lua_gc(L, LUA_GCRESTART, 0);
        }
        // Whatever a script did to the hooks, every call runs on the clock.
        lua_sethook(L, time_hook, LUA_MASKCOUNT, hook_count(raw));
        if (raw->L && raw->L != L)
            lua_sethook(raw->L, time_hook, LUA_MASKCOUNT, hook_count(raw));
    }
    const int status = lua_pcall(L, nargs, nresults, 0);
    if (raw) {
        --raw->protected_depth;
        raw->host_depth = saved_host_depth;
        if (saved_host_depth > 0)
            raw->host_since = std::chrono::steady_clock::now();
        if (outermost) {
            raw->deadline_active = false;
            raw->timed_out = false;
            lua_gc(L, LUA_GCSTOP, 0);
        }
    }
    if (status == 0)
        return std::nullopt;
    QString message =
        status == LUA_ERRMEM ? QStringLiteral("not enough memory") : error_message(L, -1);
    if (status == LUA_ERRMEM && lua_isstring(L, -1))
        message = error_message(L, -1);
    lua_pop(L, 1);
    return message;
}

std::optional<QString> LuaState::protected_call(lua_State *L, lua_CFunction fn, int nargs,
                                                int nresults)
{
    lua_pushcfunction(L, fn);
    lua_insert(L, -(nargs + 1));
    return pcall(L, nargs, nresults);
}

std::optional<QString> LuaState::load(lua_State *L, const QByteArray &code,
                                      const QByteArray &chunk_name)
{
    if (lua_chunk_guard::is_binary(code.constData(), std::size_t(code.size())))
        return QString::fromLatin1(lua_chunk_guard::BINARY_REFUSED);
    // Loading is protected inside Lua, so the collector may run while the compiler allocates.
    std::shared_ptr<LuaStateLife> life = LuaStateLife::of(L);
    const bool collect = life && life->protected_depth == 0;
    if (collect)
        lua_gc(L, LUA_GCRESTART, 0);
    const int status =
        luaL_loadbuffer(L, code.constData(), size_t(code.size()), chunk_name.constData());
    if (collect)
        lua_gc(L, LUA_GCSTOP, 0);
    if (status == 0)
        return std::nullopt;
    QString message = error_message(L, -1);
    lua_pop(L, 1);
    return message;
}

bool LuaState::run(lua_State *L, const QByteArray &code, const QByteArray &chunk_name,
                   QVariantList *results, QString *error)
{
    LuaStackGuard guard(L);
    if (auto message = load(L, code, chunk_name)) {
        if (error)
            *error = *message;
        return false;
    }
    const int base = lua_gettop(L) - 1;
    if (auto message = pcall(L, 0, LUA_MULTRET)) {
        if (error)
            *error = *message;
        return false;
    }
    if (results) {
        results->clear();
        for (int i = base + 1; i <= lua_gettop(L); ++i)
            results->append(lua_convert::to_handle(L, i));
    }
    return true;
}

namespace {

// _G[name] for a name given as the only argument.
int read_global(lua_State *L)
{
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// Lua's own tostring: __tostring when the value has one.
int tostring_value(lua_State *L)
{
    luaL_checkany(L, 1);
    if (!luaL_callmeta(L, 1, "__tostring")) {
        switch (lua_type(L, 1)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            lua_pushvalue(L, 1);
            break;
        case LUA_TBOOLEAN:
            lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
            break;
        case LUA_TNIL:
            lua_pushliteral(L, "nil");
            break;
        default:
            lua_pushfstring(L, "%s: %p", luaL_typename(L, 1), lua_topointer(L, 1));
            break;
        }
    }
    if (!lua_isstring(L, -1))
        return luaL_error(L, "'__tostring' must return a string");
    return 1;
}

} // namespace

std::optional<QString> LuaState::get_global(lua_State *L, const char *name)
{
    lua_pushstring(L, name);
    return protected_call(L, read_global, 1, 1);
}

std::optional<QString> LuaState::dofile(lua_State *L, const QString &path, int nresults)
{
    if (auto error = get_global(L, "dofile"))
        return error;
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return QStringLiteral("dofile is not available");
    }
    const QByteArray bytes = path.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    return pcall(L, 1, nresults);
}

bool LuaState::run_file(lua_State *L, const QString &path, QVariantList *results, QString *error)
{
    LuaStackGuard guard(L);
    const int base = lua_gettop(L);
    if (auto message = dofile(L, path, LUA_MULTRET)) {
        if (error)
            *error = *message;
        return false;
    }
    if (results) {
        results->clear();
        for (int i = base + 1; i <= lua_gettop(L); ++i)
            results->append(lua_convert::to_handle(L, i));
    }
    return true;
}

QString LuaState::to_text(lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER:
    case LUA_TBOOLEAN:
    case LUA_TNIL:
    case LUA_TNONE:
        return lua_convert::to_display_string(L, index);
    default:
        break;
    }
    LuaStackGuard guard(L);
    lua_pushvalue(L, index);
    if (auto message = protected_call(L, tostring_value, 1, 1))
        throw LuaError(*message);
    return lua_convert::to_display_string(L, -1);
}

QString LuaState::error_message(lua_State *L, int index)
{
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t len = 0;
        const char *s = lua_tolstring(L, index, &len);
        return QString::fromUtf8(s, qsizetype(len));
    }
    if (lua_isnil(L, index))
        return QStringLiteral("nil");
    return QStringLiteral("(error object is a %1 value)")
        .arg(QString::fromLatin1(luaL_typename(L, index)));
}
