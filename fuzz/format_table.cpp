// The table a format file returns, as the tool reads it: the input drives a small stack machine
// that builds any Lua value (nested tables, cycles, functions, odd keys and numbers), which is
// then converted deeply within limits and made into a format whose settings and rules are read
// and whose makers run once.
#include "core/lua/lua_script_runtime.h"
#include "core/lua/lua_value.h"
#include "data/pos_list.h"
#include "formats/lua_custom_format.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

namespace {

// Keys of the format contract, so the machine reaches the fields that are read.
const char *const KEYS[] = {
    "name",  "description",         "formats",     "settingsRule", "args", "makeScriptRules",
    "maker", "singlePosFormatRule", "doubleClick", "menu",         "x",    "y"};

// Functions a table may hold: makers that answer, fail, or answer odd values.
const char *const FUNCTIONS[] = {
    "return function(p, s) return #p .. ',' .. tostring(s) end",
    "return function() error('maker failed') end",
    "return function() return {} end",
    "return function(p) return p end",
    "return function() return setmetatable({}, {__tostring = function() error('x') end}) end",
};

struct Fixture
{
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<LuaScriptRuntime> runtime;
    QString format_file;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void build_value(lua_State *L, QByteArray input)
{
    const int base = lua_gettop(L);
    constexpr int MAX_SLOTS = 200;
    while (!input.isEmpty()) {
        const uint8_t op = fuzz_support::take_byte(input) % 10;
        if (lua_gettop(L) - base >= MAX_SLOTS && op != 6)
            continue;
        switch (op) {
        case 0:
            lua_pushnil(L);
            break;
        case 1:
            lua_pushboolean(L, fuzz_support::take_byte(input) & 1);
            break;
        case 2:
            lua_pushinteger(L, int(fuzz_support::take_byte(input)) - 128);
            break;
        case 3: {
            double d = 0;
            const QByteArray raw = input.left(sizeof d);
            std::memcpy(&d, raw.constData(), size_t(raw.size()));
            input.remove(0, raw.size());
            lua_pushnumber(L, d);
            break;
        }
        case 4: {
            const int length = fuzz_support::take_byte(input);
            const QByteArray text = input.left(length);
            input.remove(0, text.size());
            lua_pushlstring(L, text.constData(), size_t(text.size()));
            break;
        }
        case 5:
            lua_newtable(L);
            break;
        case 6: { // table[key] = value, the three on top
            if (lua_gettop(L) - base < 3) {
                lua_settop(L, base);
                break;
            }
            const bool usable_key =
                !lua_isnil(L, -2) &&
                !(lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) != lua_tonumber(L, -2));
            if (lua_istable(L, -3) && usable_key)
                lua_rawset(L, -3);
            else
                lua_pop(L, 2);
            break;
        }
        case 7: {
            const char *source = FUNCTIONS[fuzz_support::take_byte(input) % std::size(FUNCTIONS)];
            if (luaL_loadstring(L, source) == 0 && lua_pcall(L, 0, 1, 0) != 0)
                lua_pop(L, 1);
            break;
        }
        case 8: { // an earlier value again: tables met twice, and cycles
            const int depth = lua_gettop(L) - base;
            if (depth > 0)
                lua_pushvalue(L, base + 1 + fuzz_support::take_byte(input) % depth);
            break;
        }
        default:
            lua_pushstring(L, KEYS[fuzz_support::take_byte(input) % std::size(KEYS)]);
            break;
        }
    }
    // The bottom value is the result.
    if (lua_gettop(L) == base)
        lua_newtable(L);
    lua_settop(L, base + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz_support::ensure_application();
    Fixture &f = fixture();
    // Settings the formats write go to a folder of the run's own.
    f.home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/qrv-fuzz-XXXXXX"));
    qputenv("HOME", f.home->path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (f.home->path() + QStringLiteral("/.config")).toUtf8());
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
    f.runtime = std::make_unique<LuaScriptRuntime>(f.home->path() + QStringLiteral("/scripts"));
    f.format_file = f.home->path() + QStringLiteral("/fuzz_format.lua");
    QFile file(f.format_file);
    if (file.open(QIODevice::WriteOnly))
        file.write("return FUZZ_TABLE");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fixture &f = fixture();
    if (!f.runtime)
        LLVMFuzzerInitialize(nullptr, nullptr);
    lua_State *L = f.runtime->lua();
    LuaStackGuard guard(L);
    build_value(L, fuzz_support::bytes(data, size));

    LuaConvertLimits limits;
    limits.max_depth = 16;
    limits.max_entries = 2000;
    limits.max_string_bytes = 4096;
    limits.max_total_bytes = 1 << 16;
    try {
        (void)lua_convert::to_variant(L, -1, limits);
    } catch (const LuaError &) {
    }
    if (lua_istable(L, -1)) {
        try {
            (void)lua_convert::table_to_map(L, -1, limits);
        } catch (const LuaError &) {
        }
        try {
            (void)lua_convert::table_to_data(L, -1, limits);
        } catch (const LuaError &) {
        }
    }
    (void)lua_convert::to_display_string(L, -1);

    lua_setglobal(L, "FUZZ_TABLE");
    try {
        const LuaCustomFormat format(f.format_file, *f.runtime);
        (void)format.settings_rules();
        PosList points({PosColor(1, 2, 3, 4, 5), PosColor(6, 7, 8, 9, 10)});
        (void)format.generate_scripts(points);
        (void)format.format_single(points.at(0), points);
    } catch (const LuaError &) {
    }
    lua_pushnil(L);
    lua_setglobal(L, "FUZZ_TABLE");
    return 0;
}
