#include "core/lua/lua_script_runtime.h"

#include "core/app_paths.h"
#include "core/lua/lua_log.h"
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

const BaseModule BASE_MODULES[] = {
    {"TR/init.lua", nullptr, "TR"},
    {"argth.lua", "scripts.argth", nullptr},
    {"__virtual_keycodes_internal.lua", "scripts.__virtual_keycodes_internal", nullptr},
    {"serpent.lua", "scripts.serpent", "serpent"},
    {"colorpicker/utils/callbacks.lua", "scripts.colorpicker.utils.callbacks", nullptr},
    {"colorpicker/__keymap_tools_internal.lua", nullptr, nullptr},
};

void set_field(lua_State *L, int table, const char *key, int value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, table, key);
}

// The point table of `convPosColor`, read from a point handle or a table with x, y, r, g, b.
QVariantList point_table(LuaArgs &args)
{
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
    const bool undef = x == -1 && y == -1 && r == -1;
    QVariantMap t;
    if (undef) {
        for (const char *k : {"x", "y", "c", "r", "g", "b"})
            t.insert(QString::fromLatin1(k), -1);
        t.insert(QStringLiteral("undef"), true);
        return {t};
    }
    const int c =
        (r < 0 || g < 0 || b < 0) ? 0 : ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
    LuaTableData data;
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

QString joined(LuaArgs &args)
{
    QStringList parts;
    for (int i = 0; i < args.size(); ++i)
        parts.append(lua_convert::to_display_string(args.state(), args.stack_index(i)));
    return parts.join(QLatin1Char(' '));
}

} // namespace

LuaScriptRuntime::LuaScriptRuntime(const QString &scripts_dir)
    : m_state(std::make_unique<LuaState>()),
      m_scripts_dir(scripts_dir.isEmpty() ? app_paths::scripts_dir() : scripts_dir)
{
    QMutexLocker lock(&mutex());
    install_globals();
    install_placeholders();
    install_module_path();
    load_base_modules();
}

LuaScriptRuntime::~LuaScriptRuntime() = default;

LuaScriptRuntime &LuaScriptRuntime::get_instance()
{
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
    if (!LuaState::run(lua(), QByteArray(LUA_RUNTIME_PRELUDE), "=runtime", nullptr, &error))
        qCWarning(lcLua) << "runtime prelude failed:" << error;
}

void LuaScriptRuntime::install_placeholders()
{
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
    register_function("copyText", [](LuaArgs &) { return QVariantList{}; });
    register_function("printLog", [](LuaArgs &args) {
        qCDebug(lcLua).noquote() << joined(args);
        return QVariantList{};
    });
    register_function("openFolder", [](LuaArgs &args) {
        qCDebug(lcLua).noquote() << "openFolder" << args.to_string(0, QString());
        return QVariantList{};
    });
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
    LuaStackGuard guard(L);
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
        return;
    lua_getfield(L, -1, "path");
    const QString old = QString::fromUtf8(lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    const QString dir = m_scripts_dir;
    const QString path = dir + QStringLiteral("/?.lua;") + dir +
                         QStringLiteral("/colorpicker/?.lua;") + dir +
                         QStringLiteral("/colorpicker/customformats/?.lua;") + old;
    const QByteArray bytes = path.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    lua_setfield(L, -2, "path");
}

void LuaScriptRuntime::load_base_modules()
{
    lua_State *L = lua();
    for (const BaseModule &module : BASE_MODULES) {
        const QString path = m_scripts_dir + QLatin1Char('/') + QString::fromLatin1(module.file);
        if (!QFileInfo(path).isFile())
            continue;
        LuaStackGuard guard(L);
        const int base = lua_gettop(L);
        lua_getglobal(L, "dofile");
        const QByteArray bytes = path.toUtf8();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        if (auto error = LuaState::pcall(L, 1, 1)) {
            qCWarning(lcLua).noquote() << QStringLiteral("加载基础模块失败: ") + *error;
            return;
        }
        const int result = base + 1;
        if (module.loaded_name) {
            lua_getglobal(L, "package");
            lua_getfield(L, -1, "loaded");
            if (lua_istable(L, -1)) {
                lua_pushvalue(L, result);
                lua_setfield(L, -2, module.loaded_name);
            }
            lua_settop(L, result);
        }
        // A translation file that returns nothing keeps the identity TR rather than leaving
        // every later TR(...) call failing.
        if (module.global_name && !lua_isnil(L, result)) {
            lua_pushvalue(L, result);
            lua_setglobal(L, module.global_name);
        }
    }
}

void LuaScriptRuntime::register_global(const QByteArray &name, const QVariant &value)
{
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    LuaStackGuard guard(L);
    lua_convert::push(L, value);
    lua_setglobal(L, name.constData());
}

void LuaScriptRuntime::register_function(const QByteArray &name, LuaHostFunction fn)
{
    register_global(name, QVariant::fromValue(std::move(fn)));
}

void LuaScriptRuntime::set_bridge(const LuaObjectPtr &bridge, const GlobalTable &globals)
{
    QMutexLocker lock(&mutex());
    m_bridge = bridge;
    register_global("_9cove", QVariant::fromValue(bridge));
    for (const auto &[name, fn] : globals)
        register_function(name, fn);
    register_function("convPosColor", point_table);
    lua_State *L = lua();
    LuaStackGuard guard(L);
    lua_getglobal(L, "package");
    if (!lua_istable(L, -1))
        return;
    lua_newtable(L);
    lua_newtable(L);
    lua_setfield(L, -2, "callbacks");
    lua_setfield(L, -2, "9cove");
}

QVariant LuaScriptRuntime::execute(const QString &code)
{
    QMutexLocker lock(&mutex());
    QVariantList results;
    QString error;
    const QByteArray bytes = code.toUtf8();
    if (!LuaState::run(lua(), bytes, bytes, &results, &error)) {
        qCWarning(lcLua).noquote() << QStringLiteral("执行 Lua 代码失败: ") + error;
        return {};
    }
    return results.isEmpty() ? QVariant() : results.first();
}

std::optional<LuaTableData> LuaScriptRuntime::load_custom_format(const QString &path)
{
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    LuaStackGuard guard(L);
    const int base = lua_gettop(L);
    lua_getglobal(L, "dofile");
    const QByteArray bytes = path.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    if (auto error = LuaState::pcall(L, 1, 1)) {
        qCWarning(lcLua).noquote()
            << QStringLiteral("加载格式失败 ") + path + QStringLiteral(": ") + *error;
        return std::nullopt;
    }
    if (!lua_istable(L, base + 1))
        return std::nullopt;
    try {
        return lua_convert::table_to_data(L, base + 1);
    } catch (const LuaError &e) {
        qCWarning(lcLua).noquote()
            << QStringLiteral("加载格式失败 ") + path + QStringLiteral(": ") + e.message();
        return std::nullopt;
    }
}

void LuaScriptRuntime::push_poslist(const PosList &poslist)
{
    lua_State *L = lua();
    // The field names are pushed once and reused, sparing a string lookup per field.
    static const char *const KEYS[] = {"x", "y", "c", "r", "g", "b", "idx", "num"};
    const int keys = lua_gettop(L) + 1;
    for (const char *key : KEYS)
        lua_pushstring(L, key);
    const int n = int(poslist.size());
    lua_createtable(L, n, 4);
    const int list = lua_gettop(L);
    for (int i = 0; i < n; ++i) {
        const PosColor &p = poslist.at(i);
        const int values[] = {p.x, p.y, p.getRGB(), p.r, p.g, p.b, p.idx, p.num};
        lua_createtable(L, 0, 8);
        for (int k = 0; k < 8; ++k) {
            lua_pushvalue(L, keys + k);
            lua_pushnumber(L, values[k]);
            lua_rawset(L, -3);
        }
        lua_rawseti(L, list, i + 1);
    }
    const std::pair<const char *, const RegionPoint *> corners[] = {
        {"a", &poslist.a}, {"s", &poslist.s}, {"x", &poslist.x}, {"c", &poslist.c}};
    for (const auto &[key, corner] : corners) {
        lua_createtable(L, 0, 2);
        set_field(L, lua_gettop(L), "x", corner->x);
        set_field(L, lua_gettop(L), "y", corner->y);
        lua_setfield(L, list, key);
    }
    lua_replace(L, keys);
    lua_settop(L, keys);
}

LuaTableRef LuaScriptRuntime::_poslist_to_lua(const PosList &poslist)
{
    QMutexLocker lock(&mutex());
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
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    if (!maker.valid() || maker.life() != m_state->life())
        return QStringLiteral("Error: maker is not a function of this Lua state");
    LuaStackGuard guard(L);
    const int base = lua_gettop(L);
    maker.push(L);
    push_poslist(poslist);
    try {
        lua_convert::push_map(L, config);
    } catch (const LuaError &e) {
        return QStringLiteral("Error: ") + e.message();
    }
    return finish_maker_call(base);
}

QString LuaScriptRuntime::call_maker(const LuaFunctionRef &maker, const LuaTableRef &poslist,
                                     const LuaTableRef &config)
{
    QMutexLocker lock(&mutex());
    lua_State *L = lua();
    if (!maker.valid() || maker.life() != m_state->life())
        return QStringLiteral("Error: maker is not a function of this Lua state");
    LuaStackGuard guard(L);
    const int base = lua_gettop(L);
    maker.push(L);
    poslist.push(L);
    config.push(L);
    return finish_maker_call(base);
}

QString LuaScriptRuntime::finish_maker_call(int base)
{
    lua_State *L = lua();
    if (auto error = LuaState::pcall(L, 2, 1))
        return QStringLiteral("Error: ") + *error;
    const int result = base + 1;
    switch (lua_type(L, result)) {
    case LUA_TNIL:
        return QString();
    case LUA_TBOOLEAN:
        return lua_toboolean(L, result) ? QStringLiteral("true") : QString();
    case LUA_TNUMBER: {
        const double d = lua_tonumber(L, result);
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(qlonglong(d));
        return lua_convert::to_display_string(L, result);
    }
    default:
        return lua_convert::to_display_string(L, result);
    }
}
