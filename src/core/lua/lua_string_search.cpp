/*
 * Replaces Lua's string find, match, gmatch and gsub with versions that keep Lua 5.1's argument
 * handling and results but send every pattern through lua_pattern's matcher. Each entry point sets
 * up one MatchState over the subject with init, calls reset before each match attempt, and turns
 * the outcome into Lua values with push_captures or push_onecapture. find and match share
 * find_aux, gmatch returns a closure that carries its next start offset in an upvalue, and gsub
 * builds its result in a luaL_Buffer.
 */
#include "core/lua/lua_string_search.h"

#include "core/lua/lua_pattern_match.h"

#include <cctype>
#include <cmath>
#include <cstring>

// Every function here runs inside Lua and may raise Lua errors, so none holds a C++ object.
namespace {

using lua_pattern::MatchState;

const char SPECIALS[] = "^$*+?.([%-";

// Lua 5.1's relative position: a negative one counts back from the end.
std::ptrdiff_t posrelat(std::ptrdiff_t pos, std::size_t len)
{
    // For a 5-byte string, -2 becomes 4, the fourth byte, and -9 becomes -3, which is raised to 0.
    if (pos < 0)
        pos += std::ptrdiff_t(len) + 1;
    return pos >= 0 ? pos : 0;
}

// An integer argument as luaL_optinteger reads it, without its undefined conversion of numbers
// beyond the integer range: those saturate.
lua_Integer opt_integer(lua_State *L, int arg, lua_Integer def)
{
    if (lua_isnoneornil(L, arg))
        return def;
    const lua_Number n = luaL_checknumber(L, arg);
    // This limit lies inside the 64-bit range, so the casts below are defined: 1e300 reads as 9e18
    // and NaN reads as 0.
    constexpr lua_Number LIMIT = 9.0e18;
    if (std::isnan(n))
        return 0;
    if (n >= LIMIT)
        return lua_Integer(LIMIT);
    if (n <= -LIMIT)
        return -lua_Integer(LIMIT);
    return lua_Integer(n);
}

// Where the needle first occurs in the haystack, in time linear in both.
const char *plain_find(const char *s1, std::size_t l1, const char *s2, std::size_t l2)
{
    if (l2 == 0)
        return s1; // the empty string is everywhere
    if (l2 > l1)
        return nullptr;
    return static_cast<const char *>(memmem(s1, l1, s2, l2));
}

int find_aux(lua_State *L, int find)
{
    std::size_t l1 = 0;
    std::size_t l2 = 0;
    const char *s = luaL_checklstring(L, 1, &l1);
    const char *p = luaL_checklstring(L, 2, &l2);
    // init becomes a 0-based offset clamped to 0..l1. On "hello", an init of -2 gives posrelat 4
    // and offset 3, so the search starts at "lo". An init of 0 gives -1, which is raised to 0.
    std::ptrdiff_t init = posrelat(std::ptrdiff_t(opt_integer(L, 3, 1)), l1) - 1;
    if (init < 0)
        init = 0;
    else if (std::size_t(init) > l1)
        init = std::ptrdiff_t(l1);
    // As in Lua 5.1, the pattern's special characters are looked for up to its first NUL.
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, SPECIALS) == nullptr)) {
        const char *s2 = plain_find(s + init, l1 - std::size_t(init), p, l2);
        if (s2) {
            // A plain hit answers 1-based inclusive bounds: "ll" in "hello" sits at offset 2,
            // giving 3 and 4.
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, lua_Integer(s2 - s + std::ptrdiff_t(l2)));
            return 2;
        }
    } else {
        MatchState ms;
        // A leading '^' is consumed here, so the matcher never sees it; it only limits the loop
        // below to one start position.
        const int anchor = (*p == '^') ? (p++, 1) : 0;
        const char *s1 = s + init;
        lua_pattern::init(&ms, L, s, l1);
        // Every start from init up to and including the end of the subject is tried, so an empty
        // pattern can match after the last byte; an anchored pattern gets one attempt.
        do {
            lua_pattern::reset(&ms);
            const char *res = lua_pattern::match(&ms, s1, p);
            if (res) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1);
                    lua_pushinteger(L, res - s);
                    // find answers the two positions followed by whatever push_captures pushes;
                    // match answers only the captures.
                    return lua_pattern::push_captures(&ms, nullptr, nullptr) + 2;
                }
                return lua_pattern::push_captures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int str_find(lua_State *L)
{
    return find_aux(L, 1);
}

int str_match(lua_State *L)
{
    return find_aux(L, 0);
}

int gmatch_aux(lua_State *L)
{
    std::size_t ls = 0;
    // The upvalues are the subject, the pattern and the 0-based offset where the next search
    // begins; that offset is the only state kept from one call to the next.
    const char *s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char *p = lua_tostring(L, lua_upvalueindex(2));
    const lua_Integer start = lua_tointeger(L, lua_upvalueindex(3));
    MatchState ms;
    lua_pattern::init(&ms, L, s, ls);
    for (const char *src = s + std::size_t(start); src <= ms.src_end; src++) {
        lua_pattern::reset(&ms);
        const char *e = lua_pattern::match(&ms, src, p);
        if (e) {
            // With "x*" on "ab", the first call matches empty at offset 0 and stores 1 as the next
            // start.
            lua_Integer newstart = e - s;
            if (e == src)
                newstart++; // an empty match: go on from the next position
            lua_pushinteger(L, newstart);
            lua_replace(L, lua_upvalueindex(3));
            return lua_pattern::push_captures(&ms, src, e);
        }
    }
    return 0;
}

int gmatch(lua_State *L)
{
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Extra arguments are dropped, so exactly the subject, the pattern and the start offset 0
    // become the closure's three upvalues.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_aux, 3);
    return 1;
}

void add_s(MatchState *ms, luaL_Buffer *b, const char *s, const char *e)
{
    std::size_t l = 0;
    const char *news = lua_tolstring(ms->L, 3, &l);
    lua_pattern::spend(ms, l);
    for (std::size_t i = 0; i < l; i++) {
        if (news[i] != '%') {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++; // a '%' that ends the text escapes the NUL after it, as in Lua 5.1
        // A '%' before a non-digit yields that character, so "%%" gives one "%"; "%0" inserts the
        // whole match, and "%1" to "%9" insert the capture whose index is the digit minus one.
        if (!std::isdigit(static_cast<unsigned char>(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, std::size_t(e - s));
        } else {
            lua_pattern::push_onecapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
}

void add_value(MatchState *ms, luaL_Buffer *b, const char *s, const char *e)
{
    lua_State *L = ms->L;
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        add_s(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        // The function is called with what push_captures pushes for this match, and exactly one
        // result is kept.
        const int n = lua_pattern::push_captures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        // The table is indexed with the first capture through lua_gettable, so an __index
        // metamethod can run.
        lua_pattern::push_onecapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    default:
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false keep the original text
        lua_pop(L, 1);
        lua_pushlstring(L, s, std::size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int str_gsub(lua_State *L)
{
    std::size_t srcl = 0;
    const char *src = luaL_checklstring(L, 1, &srcl);
    const char *p = luaL_checkstring(L, 2);
    const int tr = lua_type(L, 3);
    // luaL_optint's narrowing, kept for the same results.
    const int max_s = int(opt_integer(L, 4, lua_Integer(srcl + 1)));
    const int anchor = (*p == '^') ? (p++, 1) : 0;
    int n = 0;
    luaL_argcheck(L,
                  tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    lua_pattern::init(&ms, L, src, srcl);
    // Each round either matches at src or copies one byte. gsub("abc", "", "-") matches empty at
    // all four positions and answers "-a-b-c-" and 4.
    while (n < max_s) {
        lua_pattern::reset(&ms);
        const char *e = lua_pattern::match(&ms, src, p);
        if (e) {
            n++;
            add_value(&ms, &b, src, e);
        }
        if (e && e > src) // a non-empty match is skipped
            src = e;
        else if (src < ms.src_end)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    luaL_addlstring(&b, src, std::size_t(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

} // namespace

namespace lua_string_search {

void install(lua_State *L)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, "string");
    if (lua_istable(L, -1)) {
        const luaL_Reg functions[] = {{"find", str_find},
                                      {"match", str_match},
                                      {"gmatch", gmatch},
                                      {"gsub", str_gsub},
                                      {nullptr, nullptr}};
        for (const luaL_Reg *f = functions; f->name; ++f) {
            lua_pushcfunction(L, f->func);
            lua_setfield(L, -2, f->name);
        }
        // gfind is replaced only where the string table already defines it, so it is never added
        // to a state that lacks it.
        lua_getfield(L, -1, "gfind");
        const bool has_gfind = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (has_gfind) {
            lua_pushcfunction(L, gmatch);
            lua_setfield(L, -2, "gfind");
        }
    }
    lua_settop(L, top);
}

} // namespace lua_string_search
