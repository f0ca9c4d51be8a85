// The pattern functions every state of the project gets (find, match, gmatch, gsub): the same
// results and errors as Lua 5.1's own on a generated corpus, and a stop that reaches them.

#include "common/lua_run.h"
#include "common/test_support.h"
#include "core/lua/lua_value.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <random>

namespace {

// Runs a probe and writes every result as text, so the two implementations compare as strings.
const char HARNESS[] = R"LUA(
local select, type, tostring, pcall, format, concat = select, type, tostring, pcall, string.format, table.concat
local find, match, gmatch, gsub = string.find, string.match, string.gmatch, string.gsub

local function ser(...)
    local n = select('#', ...)
    local out = {}
    for i = 1, n do
        local v = select(i, ...)
        if type(v) == 'string' then out[i] = format('%q', v) else out[i] = type(v) .. ':' .. tostring(v) end
    end
    return n .. '[' .. concat(out, ',') .. ']'
end

local function pack(...) return { n = select('#', ...), ... } end

local replacements = {
    a = 'A', b = false, ab = 7, x = {}, ['1'] = 'one', [''] = 'empty',
}

local function replace(first, ...)
    if first == 'b' then return false end
    if first == 'x' then return {} end
    if first == 'ab' then return nil end
    local parts = { tostring(first) }
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    return '<' .. concat(parts, '|') .. '>'
end

function probe(kind, s, p, a, b)
    if kind == 'find' then return ser(pcall(find, s, p, a, b)) end
    if kind == 'match' then return ser(pcall(match, s, p, a)) end
    if kind == 'method' then
        return ser(pcall(function() return s:find(p, a) end)) ..
               ser(pcall(function() return s:match(p) end)) ..
               ser(pcall(function() return (s:gsub(p, '%0%0')) end))
    end
    if kind == 'gmatch' then
        local out = {}
        local ok, err = pcall(function()
            local it = gmatch(s, p)
            for i = 1, 200 do
                local r = pack(it())
                out[#out + 1] = ser(unpack(r, 1, r.n))
                if r.n == 0 then break end
            end
        end)
        return tostring(ok) .. ser(err) .. concat(out, ';')
    end
    if kind == 'gsub_string' then return ser(pcall(gsub, s, p, a, b)) end
    if kind == 'gsub_table' then return ser(pcall(gsub, s, p, replacements, b)) end
    if kind == 'gsub_function' then return ser(pcall(gsub, s, p, replace, b)) end
    if kind == 'gsub_bad' then return ser(pcall(gsub, s, p, true)) end
    error('unknown probe ' .. kind)
end
)LUA";

// One probe call: `kind` picks the branch of the harness's `probe` function, and `a` and `b`
// become its third and fourth arguments, with an invalid QVariant passed as nil.
struct Case
{
    QByteArray kind;
    QByteArray subject;
    QByteArray pattern;
    // A start position for find and match, or the replacement string for gsub_string.
    QVariant a;
    // The plain flag for find, or the replacement count for the gsub kinds.
    QVariant b;
};

void push_arg(lua_State *L, const QVariant &v)
{
    if (!v.isValid())
        lua_pushnil(L);
    else if (v.typeId() == QMetaType::QByteArray)
        lua_pushlstring(L, v.toByteArray().constData(), size_t(v.toByteArray().size()));
    else
        lua_pushnumber(L, v.toDouble());
}

// The probe's text in `L`, called without the time limit of a LuaState (for the standard state)
// or through LuaState::pcall.
QByteArray run_probe(lua_State *L, const Case &c, bool guarded)
{
    // Remembering the top lets the unguarded and successful paths drop the probe's result and
    // leave the stack as they found it.
    const int top = lua_gettop(L);
    lua_getglobal(L, "probe");
    lua_pushlstring(L, c.kind.constData(), size_t(c.kind.size()));
    lua_pushlstring(L, c.subject.constData(), size_t(c.subject.size()));
    lua_pushlstring(L, c.pattern.constData(), size_t(c.pattern.size()));
    push_arg(L, c.a);
    push_arg(L, c.b);
    QByteArray out;
    if (guarded) {
        // On failure the error text itself is the result, so a harness error in the project state
        // shows up as a mismatch against the standard state's output.
        if (auto error = LuaState::pcall(L, 5, 1))
            return "HARNESS FAILED " + error->toUtf8();
    } else if (lua_pcall(L, 5, 1, 0) != 0) {
        // lua_pcall leaves the error message on top, so it is appended after this prefix below.
        out = "HARNESS FAILED ";
    }
    size_t len = 0;
    // lua_tolstring gives null when the top is neither a string nor a number; that case yields
    // just the prefix or an empty result.
    const char *s = lua_tolstring(L, -1, &len);
    out += QByteArray(s ? s : "", qsizetype(len));
    lua_settop(L, top);
    return out;
}

// Pattern pieces, well-formed and not, from which the corpus is drawn.
const char *const ITEMS[] = {
    "a",   "b",    "x",     ".",    "%a",    "%d",     "%s",      "%w",   "%x",   "%p",    "%u",
    "%l",  "%c",   "%z",    "%A",   "%S",    "%%",     "%.",      "[ab]", "[^a]", "[a-c]", "[%a_]",
    "[]]", "[a-]", "[^%d]", "%b()", "%b[]",  "%f[%w]", "%f[%W]",  "(",    ")",    "()",    "%1",
    "%2",  "^",    "$",     "(a)",  "(%d+)", "(.-)",   "([ab]*)", "\\0",  "-",    "*",     "+",
    "?",   "%",    "[a",    "%f",   "%fa",   "%b",     "%bx",     "%9",   "%0",   "[%",
};
// Three empty entries out of seven leave an item unquantified with probability 3/7.
const char *const QUANTIFIERS[] = {"", "", "", "*", "+", "-", "?"};
// Picks use sizeof minus one so the terminating NUL of the literal is never drawn.
const char SUBJECT_CHARS[] = "aaabbx(()[]) 1 2 9 . % - _\t\nAB";

QByteArray piece(const char *text)
{
    // "\\0" in the table stands for an embedded NUL.
    return qstrcmp(text, "\\0") == 0 ? QByteArray(1, '\0') : QByteArray(text);
}

// A fixed seed makes every run build the same corpus, so a reported mismatch can be reproduced
// from its description.
QList<Case> corpus(int count)
{
    std::mt19937 random(20240611);
    // Returns 0..n-1 by taking the generator's output modulo n.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    // Start positions covering nil, zero, negatives, a value past any subject's end (subjects are
    // at most 17 bytes), a numeric string and a fraction.
    const QVariant positions[] = {
        QVariant(),   QVariant(1), QVariant(2),  QVariant(-1),
        QVariant(-3), QVariant(0), QVariant(40), QVariant(QByteArray("2")),
        QVariant(1.5)};
    // Replacement counts for gsub, including nil, zero, a negative and a numeric string.
    const QVariant counts[] = {QVariant(),  QVariant(0),  QVariant(1),
                               QVariant(2), QVariant(-1), QVariant(QByteArray("3"))};
    // The "\\0" entry is turned into a single NUL byte below.
    const QByteArray replacements[] = {"[%0]", "%1-%1", "x", "%2", "%", "%%", "%a", "", "\\0"};
    const QByteArray kinds[] = {"find",       "match",         "gmatch", "gsub_string",
                                "gsub_table", "gsub_function", "method", "gsub_bad"};
    QList<Case> cases;
    for (int i = 0; i < count; ++i) {
        Case c;
        c.kind = kinds[pick(int(std::size(kinds)))];
        // Subjects are 0 to 16 characters long.
        const int subject_length = pick(17);
        for (int k = 0; k < subject_length; ++k)
            c.subject += SUBJECT_CHARS[pick(int(sizeof(SUBJECT_CHARS) - 1))];
        // About one subject in ten gets a NUL inserted at any position from 0 to its length, the
        // end included.
        if (pick(10) == 0)
            c.subject.insert(pick(int(c.subject.size()) + 1), '\0');
        // At most three repeated items keep the standard matcher's backtracking small.
        const int items = 1 + pick(6);
        int repeated = 0;
        for (int k = 0; k < items; ++k) {
            c.pattern += piece(ITEMS[pick(int(std::size(ITEMS)))]);
            const char *q = QUANTIFIERS[pick(int(std::size(QUANTIFIERS)))];
            // Once three quantifiers are used, later items are still appended but without one.
            if (*q && repeated < 3) {
                c.pattern += q;
                ++repeated;
            }
        }
        c.a = positions[pick(int(std::size(positions)))];
        // True in about a third of cases; for find this turns on the plain search, and the gsub
        // kinds overwrite it with a count below.
        c.b = pick(3) == 0 ? QVariant(true) : QVariant();
        // gsub_string takes a replacement string in place of the position drawn above; gsub_table,
        // gsub_function and gsub_bad keep a position that the harness never passes.
        if (c.kind == "gsub_string") {
            c.a = replacements[pick(int(std::size(replacements)))];
            if (c.a.toByteArray() == "\\0")
                c.a = QByteArray(1, '\0');
        }
        // Every gsub kind draws a count, though gsub_bad's harness branch ignores it.
        if (c.kind.startsWith("gsub"))
            c.b = counts[pick(int(std::size(counts)))];
        cases.append(c);
    }
    return cases;
}

// Percent-encoding keeps NULs, tabs and newlines in subjects and patterns readable in failure
// messages.
QString describe(const Case &c)
{
    return QStringLiteral("%1 s=%2 p=%3 a=%4 b=%5")
        .arg(QString::fromLatin1(c.kind), QString::fromLatin1(c.subject.toPercentEncoding()),
             QString::fromLatin1(c.pattern.toPercentEncoding()), c.a.toString(), c.b.toString());
}

} // namespace

// Runs each probe in a plain Lua state opened with the standard libraries and in the project's
// LuaState, both loaded with the same harness, and requires the two text results to be identical.
class TestLuaPatterns : public QObject
{
    Q_OBJECT

    lua_State *m_standard = nullptr;
    // The project's state; its functions are reached through get().
    std::unique_ptr<LuaState> m_guarded;

    // The standard state runs unguarded and the project state through LuaState::pcall; a harness
    // failure on the standard side fails the case outright, since it means the probe itself is
    // broken.
    void compare(const Case &c)
    {
        const QByteArray expected = run_probe(m_standard, c, false);
        const QByteArray got = run_probe(m_guarded->get(), c, true);
        QVERIFY2(!expected.startsWith("HARNESS FAILED"), expected.constData());
        if (got != expected)
            QFAIL(qPrintable(
                QStringLiteral("%1\n  standard: %2\n  ours:     %3")
                    .arg(describe(c), QString::fromUtf8(expected), QString::fromUtf8(got))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // The reference state, with Lua's own library functions in place.
        m_standard = luaL_newstate();
        luaL_openlibs(m_standard);
        // One chunk name for both, since errors raised in its functions name it.
        QCOMPARE(luaL_loadbuffer(m_standard, HARNESS, sizeof HARNESS - 1, "=harness"), 0);
        QCOMPARE(lua_pcall(m_standard, 0, 0, 0), 0);
        m_guarded = std::make_unique<LuaState>();
        QString error;
        // LuaState::run loads and runs the harness, filling `error` on failure.
        QVERIFY2(LuaState::run(m_guarded->get(), HARNESS, "=harness", nullptr, &error),
                 qPrintable(error));
    }

    void cleanupTestCase()
    {
        // The two states are independent, so their teardown order does not matter.
        m_guarded.reset();
        if (m_standard)
            lua_close(m_standard);
    }

    // Distinct C function pointers show the project state does not hold the library's own
    // functions; a Lua function would give a null pointer and still differ.
    void the_standard_functions_are_replaced()
    {
        lua_State *L = m_guarded->get();
        for (const char *name : {"find", "match", "gmatch", "gsub"}) {
            lua_getglobal(L, "string");
            lua_getfield(L, -1, name);
            // In Lua 5.1 reading from LUA_GLOBALSINDEX is the same lookup as lua_getglobal.
            lua_getfield(m_standard, LUA_GLOBALSINDEX, "string");
            lua_getfield(m_standard, -1, name);
            QVERIFY(lua_tocfunction(L, -1) != lua_tocfunction(m_standard, -1));
            // Pops the function and the string table from each state.
            lua_pop(L, 2);
            lua_pop(m_standard, 2);
        }
        // Strings reach them through their metatable, and the old name gfind goes on working.
        QCOMPARE(
            lua_run::first_result(L, "return ('x').find == string.find and string.gfind ~= nil"),
            QVariant(true));
    }

    // Chosen cases: each of the pattern language's corners and each error message.
    void chosen_cases_data()
    {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QByteArray>("subject");
        QTest::addColumn<QByteArray>("pattern");
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        const QVariant none;
        // Rows omit `a` and `b` when the call needs no extra arguments; they then reach the
        // harness as nil.
        const auto row = [&](const char *name, const QByteArray &kind, const QByteArray &s,
                             const QByteArray &p, const QVariant &a = QVariant(),
                             const QVariant &b = QVariant()) {
            QTest::newRow(name) << kind << s << p << a << b;
        };
        row("anchored find", "find", "hello world", "^hello");
        row("anchor not at start", "find", "hello world", "^world");
        row("end anchor", "match", "key = value", "(%w+)$");
        row("dollar inside", "match", "a$b", "a$b");
        row("captures and positions", "match", "key = value", "()(%w+)%s*=%s*(%w+)()");
        row("balanced", "match", "f(a(b)c) d", "%b()");
        row("unbalanced subject", "match", "f(a(b c", "%b()");
        row("frontier", "gmatch", "THE (quick) fox", "%f[%a]%a+");
        row("frontier at the end", "find", "abc", "%f[%z]");
        row("back reference", "match", "say 'hi' now", "([\"'])(.-)%1");
        row("lazy and greedy", "match", "<a><b>", "<(.-)>");
        row("greedy", "match", "<a><b>", "<(.*)>");
        row("init negative", "find", "abcabc", "b", -2);
        row("init beyond the end", "find", "abc", "", 10);
        row("init as text", "find", "abcabc", "c", QByteArray("4"));
        row("plain find", "find", "a.b.c", ".", 1, true);
        row("no specials is plain", "find", "a+b", "+b");
        // The pattern holds a NUL before '.', so the check for specials must look past the NUL to
        // treat '.' as a wildcard.
        row("nul in pattern before specials", "find", QByteArray("a\0.b", 4), QByteArray("\0.", 2));
        row("nul in subject", "match", QByteArray("x\0y", 3), "x%zy");
        row("gmatch empty matches", "gmatch", "abc", "x*");
        row("gmatch anchor is literal", "gmatch", "^a^a", "^a");
        row("gsub whole match", "gsub_string", "hello world", "%w+", QByteArray("<%0>"));
        row("gsub capture reference", "gsub_string", "hello world", "(%w+) (%w+)",
            QByteArray("%2 %1"));
        // A count of 2 replaces only the first two of the four matches.
        row("gsub limited", "gsub_string", "aaaa", "a", QByteArray("b"), 2);
        row("gsub anchored", "gsub_string", "aaaa", "^a", QByteArray("b"));
        row("gsub percent at the end", "gsub_string", "abc", "b", QByteArray("x%"));
        row("gsub table", "gsub_table", "a b ab x", "%w+");
        row("gsub function", "gsub_function", "a=1, b=2, c=3", "(%w+)=(%w+)");
        row("gsub function returning a table", "gsub_function", "x", "x");
        row("gsub bad replacement", "gsub_bad", "x", "x");
        row("gsub empty pattern", "gsub_string", "abc", "", QByteArray("-"));
        row("ends with percent", "find", "abc", "a%");
        row("missing bracket", "find", "abc", "[a");
        row("frontier without bracket", "find", "abc", "%fa");
        row("unbalanced pattern", "find", "abc", "%b");
        row("invalid capture index", "find", "abc", "(a)%2");
        row("invalid pattern capture", "find", "abc", "a)");
        row("unfinished capture", "match", "abc", "(a");
        // 33 position captures is one more than Lua 5.1's default limit of 32.
        row("too many captures", "match", QByteArray(40, 'a'), QByteArray("()").repeated(33));
        row("invalid capture in replacement", "gsub_string", "abc", "b", QByteArray("%2"));
        row("position capture in replacement", "gsub_string", "abc", "()b", QByteArray("%1"));
        row("subject is a number", "find", "12345", "3");
        // "x" cannot be converted to a number, so find raises a bad argument error.
        row("bad init", "find", "abc", "b", QByteArray("x"));
    }

    void chosen_cases()
    {
        QFETCH(QByteArray, kind);
        QFETCH(QByteArray, subject);
        QFETCH(QByteArray, pattern);
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        compare(Case{kind, subject, pattern, a, b});
    }

    // Random patterns, well-formed and not, over short subjects.
    void generated_corpus()
    {
        // All 30000 cases run before the verdict, so the failure reports how many differ and not
        // only the first.
        const QList<Case> cases = corpus(30000);
        int mismatches = 0;
        QString first;
        for (const Case &c : cases) {
            const QByteArray expected = run_probe(m_standard, c, false);
            const QByteArray got = run_probe(m_guarded->get(), c, true);
            // The post-increment means the description is stored only for the first mismatch.
            if (got != expected && mismatches++ == 0)
                first = QStringLiteral("%1\n  standard: %2\n  ours:     %3")
                            .arg(describe(c), QString::fromUtf8(expected), QString::fromUtf8(got));
        }
        QVERIFY2(mismatches == 0, qPrintable(QStringLiteral("%1 of %2 differ; the first: %3")
                                                 .arg(mismatches)
                                                 .arg(cases.size())
                                                 .arg(first)));
    }

    // Matches that backtrack without end, and searches that cost the product of both lengths,
    // end at the time limit like any other Lua code, and cannot be caught and carried on from.
    void runaway_matches_stop_at_the_time_limit_data()
    {
        QTest::addColumn<QByteArray>("code");
        // Lazy items before an absent 'b' make the matcher retry many splits of the subject before
        // failing.
        QTest::newRow("find") << QByteArray("string.find(string.rep('a', 30000), '.-.-.-.-.-.-b')");
        QTest::newRow("method form")
            << QByteArray("local s = string.rep('a', 30000) s:match('.-.-.-.-.-.-b')");
        QTest::newRow("gmatch") << QByteArray(
            "for w in string.gmatch(string.rep('a', 30000), '(a*)*b') do end");
        QTest::newRow("gsub") << QByteArray(
            "string.gsub(string.rep('a', 30000), 'a-a-a-a-a-a-b', 'x')");
        QTest::newRow("balanced scans")
            << QByteArray("string.find(string.rep('(', 200000), '%b()x')");
        QTest::newRow("long bracket class") << QByteArray(
            "string.find(string.rep('a', 200000), '[' .. string.rep('b', 200000) .. ']')");
        QTest::newRow("replacement with many references")
            << QByteArray("string.gsub(string.rep('a', 200000), '', string.rep('%0', 500000))");
        // The limit error must escape the pcall, otherwise this loop would never end.
        QTest::newRow("caught and retried") << QByteArray(
            "while true do pcall(string.find, string.rep('a', 30000), '.-.-.-.-.-.-b') end");
    }

    void runaway_matches_stop_at_the_time_limit()
    {
        QFETCH(QByteArray, code);
        // The 200 passed here is the limit the expected message names.
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 200);
        const QString error = lua_run::error_of(state.get(), code);
        QVERIFY2(error.contains(QStringLiteral("ran longer than 200 ms")), qPrintable(error));
        // After the limit ends a run the same state must still work: 'b' is found at position 2 of
        // "abc".
        QCOMPARE(lua_run::first_result(state.get(), "return (string.find('abc', 'b'))"),
                 QVariant(qlonglong(2)));
    }

    // A state without a clock (a device script) ends a match when its owner asks.
    void a_stop_request_ends_a_match()
    {
        // A limit of 0 builds a state with no time limit, leaving the stop check below as the only
        // way out.
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 0);
        std::atomic<bool> stop{false};
        // The check reads the flag that the other thread sets, so `stop` must be atomic.
        state.set_stop_check([&stop] { return stop.load(); });
        // The thread raises the flag after 100 ms, while the match started below is still running.
        std::unique_ptr<QThread> asker(QThread::create([&stop] {
            QThread::msleep(100);
            stop = true;
        }));
        asker->start();
        const QString error =
            lua_run::error_of(state.get(), "string.find(string.rep('a', 30000), '.-.-.-.-.-.-b')");
        // Joining before the QThread is destroyed; a QThread must not be deleted while it still
        // runs.
        asker->wait();
        QVERIFY2(error.contains(QStringLiteral("script stopped")), qPrintable(error));
    }

    // Lua 5.1's matcher recurses once per repeated item and runs off the C stack on a long
    // pattern; ours says the pattern is too complex.
    void a_long_pattern_is_an_error_not_a_crash()
    {
        // A default state; only the error text is checked, not how long the match takes.
        LuaState state;
        const QString error = lua_run::error_of(
            state.get(), "string.find(string.rep('a', 100000), string.rep('a?', 100000))");
        QVERIFY2(error.contains(QStringLiteral("pattern too complex")), qPrintable(error));
        // Long patterns of plain items still match.
        QCOMPARE(lua_run::first_result(state.get(), "return (string.find(string.rep('ab', 50000), "
                                                    "'^' .. string.rep('ab', 50000) .. '$'))"),
                 QVariant(qlonglong(1)));
    }

    // A plain search is linear: the standard one compares the needle at every position.
    void plain_search_of_a_long_needle()
    {
        // No time limit here, so a quadratic search would make the test slow rather than fail it.
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 0);
        // The first search finds nothing because the haystack has no 'b'; in the second the
        // haystack ends in 'b' at position 4000001, and the end index of that match, 4000001, is
        // what `and` returns.
        QCOMPARE(lua_run::first_result(state.get(),
                                       "local hay = string.rep('a', 4000000) "
                                       "return string.find(hay, string.rep('a', 200000) .. 'b', 1, "
                                       "true) == nil and select(2, string.find(hay .. 'b', "
                                       "string.rep('a', 200000) .. 'b', 1, true))"),
                 QVariant(qlonglong(4000001)));
    }
};

// Runs the test object without a GUI application.
QTEST_GUILESS_MAIN(TestLuaPatterns)
#include "test_lua_patterns.moc"
