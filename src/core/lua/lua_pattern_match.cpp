/*
 * Runs Lua 5.1's pattern language as a recursive backtracking matcher over one subject held in a
 * MatchState. init binds the subject and zeroes the work count, and reset clears the captures and
 * the depth budget before each start position. match recurses into do_match, spending one depth
 * unit per nested call. Every step adds to the work count through count, and each time the count
 * reaches CHECK_EVERY the state's limits are checked, so a long search can be stopped. After a
 * match, push_captures turns the capture array into Lua values.
 */
#include "core/lua/lua_pattern_match.h"

#include "core/lua/lua_state.h"

#include <cctype>
#include <cstring>

namespace lua_pattern {

namespace {

constexpr char L_ESC = '%';

// Work units between two looks at the clock: well under a millisecond of matching.
constexpr std::size_t CHECK_EVERY = std::size_t(1) << 16;

// Converts through unsigned char, so bytes above 127 reach comparisons and the ctype functions as
// 128..255 instead of as negative values.
inline int uchar(char c)
{
    return static_cast<unsigned char>(c);
}

// The counter is reset before check_limits runs, so it stays consistent if that check ends the
// call with a Lua error.
inline void count(MatchState *ms, std::size_t units)
{
    ms->work += units;
    if (ms->work >= CHECK_EVERY) {
        ms->work = 0;
        LuaState::check_limits(ms->L);
    }
}

// Maps a back-reference digit to a capture slot, with '1' giving 0. A slot that was never opened,
// or that is still open, raises an error, so %1 inside its own capture fails.
int check_capture(MatchState *ms, int l)
{
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == CAP_UNFINISHED)
        return luaL_error(ms->L, "invalid capture index");
    return l;
}

// Finds the innermost capture that is still open, searching down from the most recent one. A ')'
// with no capture open is an error.
int capture_to_close(MatchState *ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == CAP_UNFINISHED)
            return level;
    return luaL_error(ms->L, "invalid pattern capture");
}

// Answers the pattern position just past one single-character item: past the escaped byte for %x,
// past the closing ']' for a set, otherwise past the one byte. In "[%]]" the %] is skipped as an
// escape, so the second ']' closes the set. The do-while also takes a ']' right after '[' or '[^'
// as a literal.
const char *class_end(MatchState *ms, const char *p)
{
    switch (*p++) {
    case L_ESC:
        if (*p == '\0')
            luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        do { // look for the closing ']'
            if (*p == '\0')
                luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == L_ESC && *p != '\0')
                p++; // an escape such as %]
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// The character classes read through the C library, as Lua's own matcher does, so they follow
// the same locale.
int match_class(int c, int cl)
{
    int res;
    switch (std::tolower(cl)) {
    case 'a':
        res = std::isalpha(c);
        break;
    case 'c':
        res = std::iscntrl(c);
        break;
    case 'd':
        res = std::isdigit(c);
        break;
    case 'l':
        res = std::islower(c);
        break;
    case 'p':
        res = std::ispunct(c);
        break;
    case 's':
        res = std::isspace(c);
        break;
    case 'u':
        res = std::isupper(c);
        break;
    case 'w':
        res = std::isalnum(c);
        break;
    case 'x':
        res = std::isxdigit(c);
        break;
    case 'z':
        res = (c == 0);
        break;
    // Any other escaped byte stands for itself, so %% matches '%' and %. matches '.'.
    default:
        return cl == c;
    }
    // An upper-case class letter answers the complement, so %S matches any byte that is not a
    // space.
    return std::islower(cl) ? res : !res;
}

// Tests c against the set running from '[' at p to ']' at ec, charging the set's length as work.
// The first matching item answers sig and no match answers !sig, so a leading '^' flips both
// answers. A range needs a byte after the '-' before ec, so in [a-] the '-' is a literal.
int match_bracket_class(MatchState *ms, int c, const char *p, const char *ec)
{
    count(ms, std::size_t(ec - p));
    int sig = 1;
    if (*(p + 1) == '^') {
        sig = 0;
        p++;
    }
    while (++p < ec) {
        if (*p == L_ESC) {
            p++;
            if (match_class(c, uchar(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (uchar(*(p - 2)) <= c && c <= uchar(*p))
                return sig;
        } else if (uchar(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// ep is just past the item, so for a set ep - 1 is its closing ']'.
int single_match(MatchState *ms, int c, const char *p, const char *ep)
{
    switch (*p) {
    case '.':
        return 1;
    case L_ESC:
        return match_class(c, uchar(*(p + 1)));
    case '[':
        return match_bracket_class(ms, c, p, ep - 1);
    default:
        return uchar(*p) == c;
    }
}

// For %bxy the subject must start with x. The answer is just past the y that brings the nesting
// count back to zero: %b() on "(a(b))c" ends before 'c'. The closing byte is tested first, so when
// x equals y the next x closes.
const char *match_balance(MatchState *ms, const char *s, const char *p)
{
    if (*p == 0 || *(p + 1) == 0)
        luaL_error(ms->L, "unbalanced pattern");
    if (*s != *p)
        return nullptr;
    const int b = *p;
    const int e = *(p + 1);
    int cont = 1;
    while (++s < ms->src_end) {
        count(ms, 1);
        if (*s == e) {
            if (--cont == 0)
                return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr; // the subject ends out of balance
}

// Serves both '*' and '+'; for '+' the caller passes s + 1 once one match is confirmed. First
// counts every consecutive byte the item matches, charging one unit each.
const char *max_expand(MatchState *ms, const char *s, const char *p, const char *ep)
{
    std::ptrdiff_t i = 0;
    while (s + i < ms->src_end && single_match(ms, uchar(*(s + i)), p, ep)) {
        count(ms, 1);
        i++;
    }
    // The longest run first, one repetition less at each failure.
    while (i >= 0) {
        const char *res = match(ms, s + i, ep + 1);
        if (res)
            return res;
        i--;
    }
    return nullptr;
}

// Lazy repetition for '-': tries the rest of the pattern first and takes one more byte only when
// that fails, giving null once the item stops matching.
const char *min_expand(MatchState *ms, const char *s, const char *p, const char *ep)
{
    for (;;) {
        const char *res = match(ms, s, ep + 1);
        if (res)
            return res;
        if (s < ms->src_end && single_match(ms, uchar(*s), p, ep))
            s++;
        else
            return nullptr;
    }
}

// Opens the next capture slot at s with either an open length or the position mark. If the rest
// fails, the level is given back so a later alternative reuses the slot.
const char *start_capture(MatchState *ms, const char *s, const char *p, std::ptrdiff_t what)
{
    const int level = ms->level;
    if (level >= MAX_CAPTURES)
        luaL_error(ms->L, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char *res = match(ms, s, p);
    if (!res)
        ms->level--;
    return res;
}

// If the rest of the pattern fails after the close, the capture is marked open again, so
// backtracking sees it as it was.
const char *end_capture(MatchState *ms, const char *s, const char *p)
{
    const int l = capture_to_close(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const char *res = match(ms, s, p);
    if (!res)
        ms->capture[l].len = CAP_UNFINISHED;
    return res;
}

// A back reference requires the text of capture l to appear again verbatim at s. The comparison is
// charged one unit per 64 bytes.
const char *match_capture(MatchState *ms, const char *s, int l)
{
    l = check_capture(ms, l);
    // A position capture has a negative length, which as a size never fits.
    const auto len = static_cast<std::size_t>(ms->capture[l].len);
    if (static_cast<std::size_t>(ms->src_end - s) >= len) {
        count(ms, len / 64);
        if (std::memcmp(ms->capture[l].init, s, len) == 0)
            return s + len;
    }
    return nullptr;
}

// Dispatches on the pattern byte at p. Items that consume input and continue jump back to init
// instead of recursing, so only captures, '?' and repetitions spend the depth budget through
// match.
const char *do_match(MatchState *ms, const char *s, const char *p)
{
init: // goto for the tail calls, as Lua's matcher has it
    // Each item charges a unit, so a pattern that only loops through init still reaches the limit
    // check.
    count(ms, 1);
    switch (*p) {
    case '(':
        // "()" is a position capture: it records s and consumes no subject.
        if (*(p + 1) == ')')
            return start_capture(ms, s, p + 2, CAP_POSITION);
        return start_capture(ms, s, p + 1, CAP_UNFINISHED);
    case ')':
        return end_capture(ms, s, p + 1);
    case L_ESC:
        switch (*(p + 1)) {
        case 'b':
            s = match_balance(ms, s, p + 2);
            if (!s)
                return nullptr;
            // Skips '%', 'b' and the two delimiter bytes.
            p += 4;
            goto init;
        // %f[set] matches the empty string at a border: the byte before s must be outside the set
        // and the byte at s inside it. Before the first byte the previous byte counts as NUL, so
        // %f[%w] matches at the start of "a b".
        case 'f': {
            p += 2;
            if (*p != '[')
                luaL_error(ms->L, "missing '[' after '%%f' in pattern");
            const char *ep = class_end(ms, p);
            // At the end of the subject this reads the NUL that ends every Lua string.
            const char previous = (s == ms->src_init) ? '\0' : *(s - 1);
            if (match_bracket_class(ms, uchar(previous), p, ep - 1) ||
                !match_bracket_class(ms, uchar(*s), p, ep - 1))
                return nullptr;
            p = ep;
            goto init;
        }
        default:
            if (std::isdigit(uchar(*(p + 1)))) { // a back reference %1-%9
                s = match_capture(ms, s, uchar(*(p + 1)));
                if (!s)
                    return nullptr;
                p += 2;
                goto init;
            }
            goto dflt;
        }
    case '\0': // the end of the pattern
        return s;
    // '$' anchors only as the pattern's last byte; anywhere else it is a literal.
    case '$':
        if (*(p + 1) == '\0')
            return (s == ms->src_end) ? s : nullptr;
        goto dflt;
    default:
    dflt : {
        const char *ep = class_end(ms, p);
        // At the end of the subject m is 0 without reading *s.
        const int m = s < ms->src_end && single_match(ms, uchar(*s), p, ep);
        switch (*ep) {
        // '?' first tries with the byte taken; if that match fails it goes on without it.
        case '?': {
            const char *res;
            if (m && (res = match(ms, s + 1, ep + 1)) != nullptr)
                return res;
            p = ep + 1;
            goto init;
        }
        case '*':
            return max_expand(ms, s, p, ep);
        case '+':
            return m ? max_expand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return min_expand(ms, s, p, ep);
        // With no quantifier the item must match exactly one byte.
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            goto init;
        }
    }
    }
}

} // namespace

// Work starts at zero once per subject, while reset runs per start position, so the work count
// spans every attempt of one call.
void init(MatchState *ms, lua_State *L, const char *s, std::size_t len)
{
    ms->L = L;
    ms->src_init = s;
    ms->src_end = s + len;
    ms->work = 0;
    reset(ms);
}

void reset(MatchState *ms)
{
    ms->level = 0;
    ms->depth_left = MAX_DEPTH;
}

// With MAX_DEPTH at 2000, the 2001st nested level raises "pattern too complex" instead of growing
// the C stack. A Lua error skips the increment below, so reset must run before the state is used
// again.
const char *match(MatchState *ms, const char *s, const char *p)
{
    if (ms->depth_left-- == 0)
        luaL_error(ms->L, "pattern too complex");
    const char *res = do_match(ms, s, p);
    ms->depth_left++;
    return res;
}

void spend(MatchState *ms, std::size_t units)
{
    count(ms, units);
}

// A position capture is pushed as its 1-based index into the subject, so "()" at the start pushes
// 1; any other capture is pushed as its text. An index past the last capture is accepted only as
// 0, meaning the whole match s..e.
void push_onecapture(MatchState *ms, int i, const char *s, const char *e)
{
    if (i >= ms->level) {
        if (i == 0) // no captures: the whole match
            lua_pushlstring(ms->L, s, std::size_t(e - s));
        else
            luaL_error(ms->L, "invalid capture index");
        return;
    }
    const std::ptrdiff_t l = ms->capture[i].len;
    if (l == CAP_UNFINISHED)
        luaL_error(ms->L, "unfinished capture");
    if (l == CAP_POSITION)
        lua_pushinteger(ms->L, ms->capture[i].init - ms->src_init + 1);
    else
        lua_pushlstring(ms->L, ms->capture[i].init, std::size_t(l));
}

// With no captures, a non-null s pushes the whole match as one value, and a null s pushes nothing.
// Stack room is checked before anything is pushed.
int push_captures(MatchState *ms, const char *s, const char *e)
{
    const int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++)
        push_onecapture(ms, i, s, e);
    return nlevels;
}

} // namespace lua_pattern
