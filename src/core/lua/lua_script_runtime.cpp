/*
 * Owns the single Lua state that loads custom format scripts and runs their makers, and takes its
 * mutex around every use. The constructor runs the prelude, registers logging and no-op host
 * functions, puts the scripts directory in front of package.path and loads the support modules.
 * set_bridge then exposes the host object and its functions. load_custom_format reads a format
 * table, and call_makers runs makers against shared point and settings tables that are rebuilt
 * only when a maker has changed them. Every result comes back as text through result_text.
 */
#include "core/lua/lua_script_runtime.h"

#include "core/app_paths.h"
#include "core/lua/lua_log.h"
#include "core/lua/lua_maker_tables.h"
#include "core/lua/lua_runtime_prelude.h"
#include "data/pos_list.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cmath>

namespace {

// The support scripts, in loading order, and where each result goes.
struct BaseModule
{
    const char *file;
    const char *loaded_name; // package.loaded key, or null
    const char *global_name; // global set to the result, or null
};

// A missing file is skipped, and the first module that fails to load stops the rest from loading.
const BaseModule BASE_MODULES[] = {
    {"TR/init.lua", nullptr, "TR"},
    {"argth.lua", "scripts.argth", nullptr},
    {"__virtual_keycodes_internal.lua", "scripts.__virtual_keycodes_internal", nullptr},
    {"serpent.lua", "scripts.serpent", "serpent"},
    {"colorpicker/utils/callbacks.lua", "scripts.colorpicker.utils.callbacks", nullptr},
    {"colorpicker/__keymap_tools_internal.lua", nullptr, nullptr},
};

// The host's own globals and the package table are read and written raw: a script may have
// given the global table metamethods, and host code must not run them unprotected.
void push_raw_global(lua_State *L, const char *name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Sets the global `name` to the value at the top of the stack (popped).
void set_raw_global(lua_State *L, const char *name)
{
    // Moves the name under the value, leaving key then value on the stack as lua_rawset expects.
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Pushes table[name] of the table at `table` when that is a table (raw), else nil.
void push_raw_field(lua_State *L, int table, const char *name)
{
    if (!lua_istable(L, table)) {
        lua_pushnil(L);
        return;
    }
    lua_pushstring(L, name);
    // After the key is pushed, a relative index shifts down by one, so -1 becomes -2;
    // pseudo-indices such as the registry and absolute indices stay as they are.
    lua_rawget(L, table < 0 && table > LUA_REGISTRYINDEX ? table - 1 : table);
}

// The point table of `convPosColor`, read from a point handle or a table with x, y, r, g, b.
QVariantList point_table(LuaArgs &args)
{
    // -1 marks a field that is absent.
    int x = -1, y = -1, r = -1, g = -1, b = -1;
    auto read = [&](const QVariant &v, int def) { return v.isValid() ? v.toInt() : def; };
    if (LuaObjectPtr object = args.object(0)) {
        auto field = [&](const char *name) {
            const auto v = object->lua_field(QByteArray(name));
            return v ? read(*v, -1) : -1;
        };
        x = field("x"), y = field("y"), r = field("r"), g = field("g"), b = field("b");
    } else if (args.is_table(0)) {
        const LuaTableRef t = args.table(0);
        x = read(t.get("x"), -1), y = read(t.get("y"), -1);
        r = read(t.get("r"), -1), g = read(t.get("g"), -1), b = read(t.get("b"), -1);
    }
    // A point counts as undefined only when x, y and r are all -1; it is then answered as a plain
    // map with every field -1 and undef true.
    const bool undef = x == -1 && y == -1 && r == -1;
    QVariantMap t;
    if (undef) {
        for (const char *k : {"x", "y", "c", "r", "g", "b"})
            t.insert(QString::fromLatin1(k), -1);
        t.insert(QStringLiteral("undef"), true);
        return {t};
    }
    // c packs the channels as red, green and blue bytes, so r 1, g 2, b 3 give 65536 + 512 + 3 =
    // 66051. Any negative channel makes c 0.
    const int c =
        (r < 0 || g < 0 || b < 0) ? 0 : ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    LuaTableData data;
    // The point is both an array {x, y, c} and a record with named fields, so scripts can index it
    // either way.
    data.entries = {{1, x},
                    {2, y},
                    {3, c},
                    {QStringLiteral("x"), x},
                    {QStringLiteral("y"), y},
                    {QStringLiteral("c"), c},
                    {QStringLiteral("r"), r},
                    {QStringLiteral("g"), g},
                    {QStringLiteral("b"), b},
                    {QStringLiteral("undef"), false}};
    return {QVariant::fromValue(data)};
}

} // namespace

LuaScriptRuntime::LuaScriptRuntime(const QString &scripts_dir)
    : m_state(std::make_unique<LuaState>()),
      m_scripts_dir(scripts_dir.isEmpty() ? app_paths::scripts_dir() : scripts_dir)
{
    // install_globals must run before load_base_modules, whose TR/init.lua result replaces the
    // prelude's identity TR, and package.path must be set before any module is loaded.
    QMutexLocker lock(&mutex());
    install_globals();
    install_placeholders();
    install_module_path();
    load_base_modules();
}

LuaScriptRuntime::~LuaScriptRuntime() = default;

LuaScriptRuntime &LuaScriptRuntime::get_instance()
{
    // Double-checked creation: once the runtime exists, the acquire load skips the lock, and the
    // release store makes the finished object visible to threads that read the pointer without the
    // lock. Nothing here deletes the runtime.
    static QMutex creation;
    static std::atomic<LuaScriptRuntime *> instance{nullptr};
    LuaScriptRuntime *runtime = instance.load(std::memory_order_acquire);
    if (!runtime) {
        QMutexLocker lock(&creation);
        runtime = instance.load(std::memory_order_relaxed);
        if (!runtime) {
            runtime = new LuaScriptRuntime();
            instance.store(runtime, std::memory_order_release);
        }
    }
    return *runtime;
}

LuaScriptRuntime &get_lua_runtime()
{
    return LuaScriptRuntime::get_instance();
}

void LuaScriptRuntime::install_globals()
{
    QString error;
    // A failing prelude is only logged; the runtime goes on without the globals it did not reach.
    if (!LuaState::run(lua(), QByteArray(LUA_RUNTIME_PRELUDE), "=runtime", nullptr, &error))
        qCWarning(lcLua) << "runtime prelude failed:" << error;
}

void LuaScriptRuntime::install_placeholders()
{
    // Each alert variant logs its kind, then argument 1 and argument 0 as text.
    auto log_alert = [](const char *kind) {
        return [kind](LuaArgs &args) {
            qCInfo(lcLua).noquote()
                << kind << args.to_string(1, QString()) << args.to_string(0, QString());
            return QVariantList{};
        };
    };
    register_function("alert", log_alert("alert"));
    register_function("alertInfo", log_alert("alertInfo"));
    register_function("alertWarn", log_alert("alertWarn"));
    register_function("alertError", log_alert("alertError"));
    // copyText and saveCustomFormatConfig accept any arguments, do nothing and return no result.
    register_function("copyText", [](LuaArgs &) { return QVariantList{}; });
    register_function("printLog", [](LuaArgs &args) {
        qCDebug(lcLua).noquote() << args.joined();
        return QVariantList{};
    });
    register_function("openFolder", [](LuaArgs &args) {
        qCDebug(lcLua).noquote() << "openFolder" << args.to_string(0, QString());
        return QVariantList{};
    });
    // Only the size of the script is logged; the script is not run.
    register_function("uploadScriptAndRun", [](LuaArgs &args) {
        qCDebug(lcLua).noquote() << "uploadScriptAndRun ignored," << args.to_bytes(0).size()
                                 << "bytes";
        return QVariantList{};
    });
    register_function("saveCustomFormatConfig", [](LuaArgs &) { return QVariantList{}; });
}

void LuaScriptRuntime::install_module_path()
{
    lua_State *L = lua();
    // A missing or non-table package leaves the path unchanged, and the guard restores the stack
    // on every return.
    LuaStackGuard guard(L);
    push_raw_global(L, "package");
    if (!lua_istable(L, -1))
        return;
    const int package = lua_gettop(L);
    push_raw_field(L, package, "path");
    const QString old = QString::fromUtf8(lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    const QString dir = m_scripts_dir;
    // The three script directories come before the old path, so their modules are found first. A
    // dir of /s gives "/s/?.lua;/s/colorpicker/?.lua;/s/colorpicker/customformats/?.lua;" followed
    // by the old path.
    const QString path = dir + QStringLiteral("/?.lua;") + dir +
                         QStringLiteral("/colorpicker/?.lua;") + dir +
                         QStringLiteral("/colorpicker/customformats/?.lua;") + old;
    const QByteArray bytes = path.toUtf8();
    lua_pushstring(L, "path");
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    lua_rawset(L, package);
}

void LuaScriptRuntime::load_base_modules()
{
    lua_State *L = lua();
    for (const BaseModule &module : BASE_MODULES) {
        const QString path = m_scripts_dir + QLatin1Char('/') + QString::fromLatin1(module.file);
        if (!QFileInfo(path).isFile())
            continue;
        LuaStackGuard guard(L);
        const int result = lua_gettop(L) + 1;
        // One result is requested, so a module that returns nothing leaves nil at result.
        if (auto error = LuaState::dofile(L, path, 1)) {
            qCWarning(lcLua).noquote() << QStringLiteral("加载基础模块失败: ") + *error;
            return;
        }
        if (module.loaded_name) {
            push_raw_global(L, "package");
            // Records the result in package.loaded under its module name, so a later require of
            // that name gets this value without loading the file again.
            push_raw_field(L, -1, "loaded");
            if (lua_istable(L, -1)) {
                lua_pushstring(L, module.loaded_name);
                lua_pushvalue(L, result);
                lua_rawset(L, -3);
            }
            // Drops package and loaded, leaving the result on top.
            lua_settop(L, result);
        }
        // A translation file that returns nothing keeps the identity TR rather than leaving
        // every later TR(...) call failing.
        if (module.global_name && !lua_isnil(L, result)) {
            lua_pushvalue(L, result);
            set_raw_global(L, module.global_name);
        }
    }
}

void LuaScriptRuntime::register_global(const QByteArray &name, const QVariant &value)
{
    // Values are converted by lua_convert::push and set raw, so no metamethod of the global table
    // runs.
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    LuaStackGuard guard(L);
    lua_convert::push(L, value);
    set_raw_global(L, name.constData());
}

void LuaScriptRuntime::register_function(const QByteArray &name, LuaHostFunction fn)
{
    // The host function is wrapped in a QVariant and converted like any other global.
    register_global(name, QVariant::fromValue(std::move(fn)));
}

void LuaScriptRuntime::set_bridge(const LuaObjectPtr &bridge, const GlobalTable &globals)
{
    QMutexLocker lock(&mutex());
    m_bridge = bridge;
    // The bridge is also exposed to scripts as the global _9cove.
    register_global("_9cove", QVariant::fromValue(bridge));
    for (const auto &[name, fn] : globals)
        register_function(name, fn);
    // convPosColor is registered after the caller's globals, so it replaces any entry of that name
    // there.
    register_function("convPosColor", point_table);
    lua_State *L = lua();
    LuaStackGuard guard(L);
    push_raw_global(L, "package");
    if (!lua_istable(L, -1))
        return;
    // Each call replaces package["9cove"] with a fresh table that holds an empty callbacks table.
    lua_pushliteral(L, "9cove");
    lua_newtable(L);
    lua_pushliteral(L, "callbacks");
    lua_newtable(L);
    lua_rawset(L, -3);
    lua_rawset(L, -3);
}

QVariant LuaScriptRuntime::execute(const QString &code)
{
    QMutexLocker lock(&mutex());
    QVariantList results;
    QString error;
    const QByteArray bytes = code.toUtf8();
    // The code is passed as its own chunk name.
    if (!LuaState::run(lua(), bytes, bytes, &results, &error)) {
        qCWarning(lcLua).noquote() << QStringLiteral("执行 Lua 代码失败: ") + error;
        return {};
    }
    // Only the first result is returned; an error or an empty result gives an invalid QVariant.
    return results.isEmpty() ? QVariant() : results.first();
}

std::optional<LuaTableRef> LuaScriptRuntime::load_custom_format(const QString &path, QString *error)
{
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    LuaStackGuard guard(L);
    // dofile is looked up and called with the path as its only argument, keeping one result at
    // this slot. Failing to get dofile is thrown as LuaError, while a script that fails or returns
    // something other than a table is logged and answered with nullopt.
    const int result = lua_gettop(L) + 1;
    // A failure to reach dofile is the host's, not the script's: the caller skips the file.
    if (auto failure = LuaState::get_global(L, "dofile"))
        throw LuaError(QStringLiteral("dofile: ") + *failure);
    if (!lua_isfunction(L, result))
        throw LuaError(QStringLiteral("dofile is not available"));
    const QByteArray bytes = path.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    QString message;
    if (auto failure = LuaState::pcall(L, 1, 1))
        message = *failure;
    else if (!lua_istable(L, result))
        message = QStringLiteral("返回值是 %1，不是表")
                      .arg(QString::fromLatin1(luaL_typename(L, result)));
    if (!message.isEmpty()) {
        qCWarning(lcLua).noquote()
            << QStringLiteral("加载格式失败 ") + path + QStringLiteral(": ") + message;
        if (error)
            *error = message;
        return std::nullopt;
    }
    // The registry reference is taken before the guard pops the table.
    return LuaTableRef(L, result);
}

void LuaScriptRuntime::push_poslist(const PosList &poslist)
{
    // Needs the mutex held by the caller, and leaves the new table on the stack.
    lua_maker_tables::push_poslist(lua(), poslist);
}

LuaTableRef LuaScriptRuntime::_poslist_to_lua(const PosList &poslist)
{
    QMutexLocker lock(&mutex());
    // The table is built, referenced, then popped by the guard, so only the returned handle keeps
    // it alive.
    LuaStackGuard guard(lua());
    push_poslist(poslist);
    return LuaTableRef(lua(), -1);
}

LuaTableRef LuaScriptRuntime::_dict_to_lua(const QVariantMap &map)
{
    QMutexLocker lock(&mutex());
    LuaStackGuard guard(lua());
    lua_convert::push_map(lua(), map);
    return LuaTableRef(lua(), -1);
}

LuaTableRef LuaScriptRuntime::_list_to_lua(const QVariantList &list)
{
    QMutexLocker lock(&mutex());
    LuaStackGuard guard(lua());
    lua_convert::push_list(lua(), list);
    return LuaTableRef(lua(), -1);
}

QString LuaScriptRuntime::call_maker(const LuaFunctionRef &maker, const PosList &poslist,
                                     const QVariantMap &config)
{
    // A single maker runs through the same path as a batch, which always answers one text per
    // maker.
    return call_makers({maker}, poslist, config).value(0);
}

QStringList LuaScriptRuntime::call_makers(const QList<LuaFunctionRef> &makers,
                                          const PosList &poslist, const QVariantMap &config)
{
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    LuaStackGuard guard(L);
    // The two tables every maker receives, at these stack slots while the run lasts.
    const int points = lua_gettop(L) + 1;
    const int settings = points + 1;
    // The two nils fail the first intact checks, so both tables are built before the first maker
    // runs.
    lua_pushnil(L);
    lua_pushnil(L);
    QStringList codes;
    codes.reserve(makers.size());
    for (const LuaFunctionRef &maker : makers) {
        // A dead handle or one from another state gets an error text and is skipped, so the list
        // still holds one text per maker, in order.
        if (!maker.valid() || maker.life() != m_state->life()) {
            codes.append(QStringLiteral("Error: maker is not a function of this Lua state"));
            continue;
        }
        // A maker may sort, shorten or edit its tables; the next one gets pristine ones.
        if (!lua_maker_tables::poslist_intact(L, points, poslist)) {
            push_poslist(poslist);
            lua_replace(L, points);
        }
        // A config with values other than booleans, numbers and texts never checks intact, so it
        // is rebuilt for every maker.
        if (!lua_maker_tables::map_intact(L, settings, config)) {
            try {
                // A config that cannot be converted gives this maker an error text, and the loop
                // moves on to the next maker.
                lua_convert::push_map(L, config);
            } catch (const LuaError &e) {
                codes.append(QStringLiteral("Error: ") + e.message());
                continue;
            }
            lua_replace(L, settings);
        }
        // base is the top before the call, so the maker's single result lands at base + 1.
        const int base = lua_gettop(L);
        maker.push(L);
        lua_pushvalue(L, points);
        lua_pushvalue(L, settings);
        codes.append(finish_maker_call(base));
        // Pops the result, leaving only the two tables for the next maker.
        lua_settop(L, base);
    }
    return codes;
}

QString LuaScriptRuntime::finish_maker_call(int base)
{
    lua_State *L = lua();
    // Calls the maker with the points and settings tables, keeping one result; a Lua error becomes
    // "Error: " followed by its message.
    if (auto error = LuaState::pcall(L, 2, 1))
        return QStringLiteral("Error: ") + *error;
    try {
        return result_text(base + 1);
    } catch (const LuaError &e) {
        return QStringLiteral("Error: ") + e.message();
    }
}

std::optional<QString> LuaScriptRuntime::call_for_text(const LuaFunctionRef &fn,
                                                       const QVariantList &args, QString *error)
{
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    LuaStackGuard guard(L);
    QString message;
    try {
        if (!fn.valid() || fn.life() != m_state->life())
            throw LuaError(QStringLiteral("not a function of this Lua state"));
        // Fails before anything is pushed when the stack cannot grow by the argument count plus
        // four.
        if (!lua_checkstack(L, int(args.size()) + 4))
            throw LuaError(QStringLiteral("too many arguments"));
        const int base = lua_gettop(L);
        fn.push(L);
        for (const QVariant &arg : args)
            lua_convert::push(L, arg);
        if (auto failure = LuaState::pcall(L, int(args.size()), 1))
            throw LuaError(*failure);
        // Errors from the handle check, the argument conversion, the call or the result all reach
        // the catch below and end in nullopt.
        return result_text(base + 1);
    } catch (const LuaError &e) {
        message = e.message();
    }
    if (error)
        *error = message;
    return std::nullopt;
}

QString LuaScriptRuntime::result_text(int index)
{
    lua_State *L = lua();
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return QString();
    case LUA_TBOOLEAN:
        // false reads as empty text and true as "true", the same as nil for a false result.
        return lua_toboolean(L, index) ? QStringLiteral("true") : QString();
    case LUA_TNUMBER: {
        const double d = lua_tonumber(L, index);
        // An integral number below 2^53 in size prints without a fraction, so 3.0 gives "3".
        // Others, such as 2.5, NaN or infinity, go to the display conversion.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(qlonglong(d));
        return lua_convert::to_display_string(L, index);
    }
    case LUA_TSTRING:
        return lua_convert::to_display_string(L, index);
    default:
        // Tables and handles read as Lua's tostring gives them, __tostring included.
        return LuaState::to_text(L, index);
    }
}
