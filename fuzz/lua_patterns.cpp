// The pattern functions every Lua state gets, against Lua 5.1's own: the input is a subject, a
// pattern and a replacement (split at the first two NUL bytes); find, match, gmatch and gsub must
// give the same results and errors in both. Few repeated items and short subjects keep the
// standard matcher, which cannot be stopped, quick.
#include "core/lua/lua_value.h"
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char PROBE[] = R"LUA(
local s, p, r = ...
local out = {}
local function add(...)
    for i = 1, select('#', ...) do out[#out + 1] = type((select(i, ...))) .. ':' .. tostring((select(i, ...))) end
    out[#out + 1] = '|'
end
add(pcall(string.find, s, p))
add(pcall(string.find, s, p, -3, false))
add(pcall(string.match, s, p, 2))
add(pcall(string.gsub, s, p, r))
add(pcall(string.gsub, s, p, {a = 'A', b = false}))
add(pcall(string.gsub, s, p, function(...) return select('#', ...) end, 3))
add(pcall(function()
    local n = 0
    for a, b in string.gmatch(s, p) do n = n + 1 if n > 100 then break end add(a, b) end
end))
return table.concat(out, ',')
)LUA";

QByteArray run(lua_State *L, bool guarded, const QByteArray &s, const QByteArray &p,
               const QByteArray &r)
{
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, PROBE, sizeof PROBE - 1, "=probe") != 0)
        std::abort();
    lua_pushlstring(L, s.constData(), size_t(s.size()));
    lua_pushlstring(L, p.constData(), size_t(p.size()));
    lua_pushlstring(L, r.constData(), size_t(r.size()));
    QByteArray result;
    if (guarded) {
        if (auto error = LuaState::pcall(L, 3, 1))
            result = "ERROR " + error->toUtf8();
    } else if (lua_pcall(L, 3, 1, 0) != 0) {
        result = "ERROR ";
    }
    if (result.isEmpty()) {
        size_t len = 0;
        const char *text = lua_tolstring(L, -1, &len);
        result = QByteArray(text, qsizetype(len));
    }
    lua_settop(L, top);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static lua_State *standard = [] {
        lua_State *L = luaL_newstate();
        luaL_openlibs(L);
        return L;
    }();
    static LuaState guarded(64u * 1024u * 1024u, 2000);

    const QByteArray input = fuzz_support::bytes(data, size);
    const QList<QByteArray> parts = input.split('\0');
    const QByteArray subject = parts.value(0).left(64);
    const QByteArray pattern = parts.value(1).left(48);
    const QByteArray replacement = parts.value(2).left(16);
    int repeated = 0;
    for (const char c : pattern)
        repeated += (c == '*' || c == '+' || c == '-' || c == '?');
    if (repeated > 3)
        return 0;
    const QByteArray expected = run(standard, false, subject, pattern, replacement);
    const QByteArray got = run(guarded.get(), true, subject, pattern, replacement);
    if (got != expected) {
        std::fprintf(stderr, "pattern results differ\nstandard: %s\nours:     %s\n",
                     expected.constData(), got.constData());
        std::abort();
    }
    return 0;
}
