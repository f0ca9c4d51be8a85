#pragma once

#include <cstddef>

#include <lua.hpp>

// The matcher behind string.find, match, gmatch and gsub, with Lua 5.1's pattern language and
// results, that can be stopped: it counts its work and, every so often, lets the state's time
// limit and stop request end the call (LuaState::check_limits). It also bounds its recursion,
// where Lua 5.1's own matcher runs off the C stack on a long pattern.
//
// Everything here is plain data and plain functions: a Lua error (a malformed pattern, the
// time limit) leaves these frames with a long jump.
namespace lua_pattern {

constexpr int MAX_CAPTURES = 32;
// Nested pattern items (captures and repeated items) one match may hold open.
constexpr int MAX_DEPTH = 2000;

constexpr std::ptrdiff_t CAP_UNFINISHED = -1;
constexpr std::ptrdiff_t CAP_POSITION = -2;

struct Capture
{
    const char *init;
    std::ptrdiff_t len;
};

struct MatchState
{
    const char *src_init;
    const char *src_end;
    lua_State *L;
    int level;
    int depth_left;
    std::size_t work;
    Capture capture[MAX_CAPTURES];
};

// `s` and `len`: the subject, which must stay on the Lua stack while the state is used.
void init(MatchState *ms, lua_State *L, const char *s, std::size_t len);
// Before every attempt at a new position.
void reset(MatchState *ms);
// Where a match of the pattern `p` (NUL-terminated, as Lua strings are) starting at `s` ends,
// or null.
const char *match(MatchState *ms, const char *s, const char *p);
// Counts `units` of work done outside the matcher (a replacement copied, a subject scanned).
void spend(MatchState *ms, std::size_t units);

// Pushes capture `i` (the whole match s..e when the pattern has none).
void push_onecapture(MatchState *ms, int i, const char *s, const char *e);
// Pushes every capture (or the whole match when `s` is given and there are none).
int push_captures(MatchState *ms, const char *s, const char *e);

} // namespace lua_pattern
