/*
 * Installs the simulated device's host functions into a Lua state, then runs a Lua prelude that
 * wraps the standard library around them. Globals such as sys, sleep, nLog, http, node and cjson
 * are registered directly. The file mapping, file reading, print buffer and dual_call are instead
 * passed as arguments to the prelude, so scripts reach them only through its wrappers.
 */
#include "lua/sim_lua_api.h"

#include "core/bounded_number.h"
#include "core/lua/lua_value.h"
#include "lua/lua_cjson.h"
#include "lua/lua_http_post.h"
#include "lua/lua_node_api.h"
#include "lua/script_context.h"
#include "lua/sim_lua_prelude.h"

#include <QFile>

namespace {

// Files a script reads whole (dofile, require) are refused above this size.
constexpr qint64 MAX_SCRIPT_FILE_BYTES = 16 * 1024 * 1024;
// A longer sleep lasts until the script is stopped (about 31 years).
constexpr qint64 MAX_SLEEP_MS = qint64(1000) * 1000 * 1000 * 1000;

void set_field(lua_State *L, int table, const char *name, LuaHostFunction fn)
{
    lua_convert::push_function(L, std::move(fn));
    lua_setfield(L, table, name);
}

void set_global(lua_State *L, const char *name, LuaHostFunction fn)
{
    lua_convert::push_function(L, std::move(fn));
    lua_setglobal(L, name);
}

[[noreturn]] void throw_stopped()
{
    throw LuaError(QStringLiteral("script stopped"));
}

// Joins the arguments from `first` on with tabs, using Lua's display conversion, as print does.
QString join_args(LuaArgs &args, int first)
{
    QStringList parts;
    for (int i = first; i < args.size(); ++i)
        parts.append(lua_convert::to_display_string(args.state(), args.stack_index(i)));
    return parts.join(QLatin1Char('\t'));
}

void install_sys(lua_State *L, const std::shared_ptr<ScriptContext> &ctx)
{
    auto msleep = [ctx](LuaArgs &args) -> QVariantList {
        // Held print output is logged before the script blocks, so it shows up before the pause
        // rather than after it.
        ctx->print_flush();
        // The millisecond count goes through bounded_integer with 0 and MAX_SLEEP_MS as bounds; a
        // stop during the wait raises "script stopped".
        if (!ctx->sleep_ms(bounded_integer(args.to_number(0, 0), qint64(0), MAX_SLEEP_MS)))
            throw_stopped();
        return {};
    };
    lua_newtable(L);
    set_field(L, -2, "msleep", msleep);
    lua_setglobal(L, "sys");
    // The global sleep gets the same behaviour as sys.msleep.
    set_global(L, "sleep", msleep);

    set_global(L, "nLog", [ctx](LuaArgs &args) -> QVariantList {
        // Flushing first keeps earlier print lines ahead of this nLog entry in the log stream.
        ctx->print_flush();
        ctx->log(QStringLiteral("nlog"), QStringLiteral("info"), join_args(args, 0));
        return {true};
    });

    lua_newtable(L);
    set_field(L, -2, "post", [ctx](LuaArgs &args) -> QVariantList {
        const LuaHttpPost::Result result = LuaHttpPost::run(args, *ctx);
        if (result.stopped)
            throw_stopped();
        return {result.status, result.body};
    });
    lua_setglobal(L, "http");
}

} // namespace

namespace sim_lua_api {

bool install(LuaState &state, const std::shared_ptr<ScriptContext> &ctx, QString *error)
{
    // The weak pointer keeps the state from holding the context alive; once the context is gone,
    // the check reports no stop.
    state.set_stop_check([weak = std::weak_ptr<ScriptContext>(ctx)] {
        const auto context = weak.lock();
        return context && context->stop_requested();
    });
    lua_State *L = state.get();
    LuaStackGuard guard(L);
    lua_pushstring(L, DeviceHome::VYK_HOME_PATH);
    lua_setglobal(L, "VYK_HOME_PATH");
    install_sys(L, ctx);
    lua_cjson::install(L);
    lua_node_api::install(L, ctx);

    // The prelude is compiled here but not yet run; the chunk name "=prelude" appears as written
    // in error messages.
    if (auto message = LuaState::load(L, QByteArray(SIM_LUA_PRELUDE), "=prelude")) {
        *error = *message;
        return false;
    }
    // The next six pushes are the prelude's arguments, in the order its first line unpacks them:
    // map_path, read_file, print_append, print_out, dual_call and host_root.
    lua_convert::push_function(L, [ctx](LuaArgs &args) -> QVariantList {
        QString reason;
        // map_path turns a device path into a host path, or returns nil and the reason the mapping
        // was refused.
        const auto host = ctx->home().map(args.to_string(0), &reason);
        if (!host)
            return {QVariant(), reason};
        return {*host};
    });
    lua_convert::push_function(L, [ctx](LuaArgs &args) -> QVariantList {
        const QString path = args.to_string(0);
        QString reason;
        const auto host = ctx->home().map(path, &reason);
        if (!host)
            return {QVariant(), reason};
        QFile file(*host);
        if (!file.open(QIODevice::ReadOnly))
            return {QVariant(), QStringLiteral("cannot open %1").arg(path)};
        // The size check comes after the open, so a missing file reports "cannot open" and a file
        // over 16 MiB reports "too large"; both messages name the device path.
        if (file.size() > MAX_SCRIPT_FILE_BYTES)
            return {QVariant(), QStringLiteral("%1 is too large").arg(path)};
        return {file.readAll()};
    });
    lua_convert::push_function(L, [ctx](LuaArgs &args) -> QVariantList {
        // print_append reads the Lua string's bytes as UTF-8.
        ctx->print_append(QString::fromUtf8(args.to_bytes(0)));
        return {};
    });
    lua_convert::push_function(
        L, [ctx](LuaArgs &) -> QVariantList { return {ctx->print_take().toUtf8()}; });
    lua_convert::push_function(L, lua_node_api::dual_call(ctx));
    // host_root lets the prelude strip the desktop location of the home from error texts.
    const QByteArray root = ctx->home().root().toUtf8();
    lua_pushlstring(L, root.constData(), size_t(root.size()));
    // Runs the prelude with the six arguments; any Lua error is reported through *error and
    // install returns false.
    if (auto message = LuaState::pcall(L, 6, 0)) {
        *error = *message;
        return false;
    }
    return true;
}

} // namespace sim_lua_api
