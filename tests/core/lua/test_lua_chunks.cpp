// Precompiled chunks: Lua 5.1 runs bytecode unchecked, so no state of the project loads it, by
// any of the ways a script or the host has of loading code; source text loads as before.

#include "common/lua_run.h"
#include "common/test_support.h"
#include "core/lua/lua_engine.h"
#include "core/lua/lua_value.h"

#include <QTemporaryDir>
#include <QtTest>

// Every test function builds a fresh state through prepared_state, so Lua globals never carry over
// between rows. All rows share the files in m_dir, and each call rewrites those files with the
// same bytes.
class TestLuaChunks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A state whose globals DIR (a scratch folder, with a binary and a text module in it) and
    // BIN (a precompiled chunk returning 42) are set.
    std::unique_ptr<LuaState> prepared_state()
    {
        auto state = std::make_unique<LuaState>();
        lua_State *L = state->get();
        const QByteArray dir = m_dir.path().toUtf8();
        // The length is passed explicitly, so the UTF-8 path bytes reach Lua exactly as
        // QTemporaryDir gives them.
        lua_pushlstring(L, dir.constData(), size_t(dir.size()));
        lua_setglobal(L, "DIR");
        // string.dump yields the precompiled form of a one-line function. The "#!" files put a
        // first line in front of the chunk, so skipping that line must not let bytecode through.
        // binmod.lua holds bytecode under a source name so that require finds it. Prepending DIR
        // to package.path makes require('binmod') and require('textmod') look there first.
        const QVariant prepared = lua_run::first_result(L, R"LUA(
BIN = string.dump(function() return 42 end)
local function write(name, bytes)
    local f = assert(io.open(DIR .. '/' .. name, 'wb')) f:write(bytes) f:close()
end
write('bin.luac', BIN)
write('shebang_bin.lua', '#!/usr/bin/lua\n' .. BIN)
write('binmod.lua', BIN)
write('text.lua', 'return 42')
write('shebang_text.lua', '#!/usr/bin/lua\nreturn 42')
write('textmod.lua', 'return {answer = 42}')
package.path = DIR .. '/?.lua;' .. package.path
return true
)LUA");
        // first_result gives true only when the whole setup chunk ran. Anything else is only
        // warned about, and the rows then fail on their own checks.
        if (prepared != QVariant(true))
            qWarning() << prepared;
        return state;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    // Every row turns refusal into (nil, message) rather than a raised error. loadstring, load and
    // loadfile already return that pair. dofile and require raise, so they run under pcall, and
    // `not ok and nil, err` gives nil, err when the call failed. When the call succeeds it gives
    // false, which is a valid first result, so the row fails.
    void scripts_cannot_load_bytecode_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("loadstring") << QByteArray("return loadstring(BIN)");
        // The reader hands over all of BIN in one piece, then returns nil.
        QTest::newRow("load, one piece")
            << QByteArray("local done = false return load(function() if done then return nil end "
                          "done = true return BIN end)");
        // The reader hands over one byte per call, so refusal must hold even when the chunk's
        // header arrives split across pieces.
        QTest::newRow("load, piece by piece")
            << QByteArray("local i = 0 return load(function() i = i + 1 return i <= #BIN and "
                          "BIN:sub(i, i) or nil end)");
        QTest::newRow("loadfile") << QByteArray("return loadfile(DIR .. '/bin.luac')");
        QTest::newRow("loadfile after a #! line")
            << QByteArray("return loadfile(DIR .. '/shebang_bin.lua')");
        QTest::newRow("dofile") << QByteArray(
            "local ok, err = pcall(dofile, DIR .. '/bin.luac') return not ok and nil, err");
        QTest::newRow("require") << QByteArray(
            "local ok, err = pcall(require, 'binmod') return not ok and nil, err");
    }

    void scripts_cannot_load_bytecode()
    {
        QFETCH(QByteArray, code);
        auto state = prepared_state();
        lua_State *L = state->get();
        QVariantList results;
        QString error;
        // The script itself must not fail. Only the load inside it is refused, so run reports
        // success.
        QVERIFY2(LuaState::run(L, code, "=test", &results, &error), qPrintable(error));
        // A Lua nil comes back as an invalid QVariant. Any loaded function, or false, would be
        // valid and fail the row.
        QVERIFY2(!results.value(0).isValid(), "a binary chunk was loaded");
        QVERIFY2(results.value(1).toString().contains(QStringLiteral("binary chunk")),
                 qPrintable(results.value(1).toString()));
    }

    // Each row ends in 42 on success. The error rows use `and 42`, so a message that does not
    // match yields nil or false and fails the compare.
    void source_text_loads_as_before_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("loadstring") << QByteArray("return loadstring('return 42')()");
        QTest::newRow("loadstring, chunk name in errors") << QByteArray(
            "local f, err = loadstring('x =', '=mine') return err:match('^mine:') and 42");
        QTest::newRow("load, piece by piece") << QByteArray(
            "local src, i = 'return 42', 0 return load(function() i = i + 1 return i <= #src "
            "and src:sub(i, i) or nil end)()");
        // A reader that returns a non-string must still give the usual reader error, not a
        // binary-chunk refusal.
        QTest::newRow("load, reader error")
            << QByteArray("local f, err = load(function() return {} end) "
                          "return err:find('reader function must return a string') and 42");
        QTest::newRow("loadfile") << QByteArray("return loadfile(DIR .. '/text.lua')()");
        QTest::newRow("loadfile after a #! line")
            << QByteArray("return loadfile(DIR .. '/shebang_text.lua')()");
        QTest::newRow("loadfile of a missing file") << QByteArray(
            "local f, err = loadfile(DIR .. '/none.lua') return err:find('cannot open') and 42");
        QTest::newRow("dofile") << QByteArray("return dofile(DIR .. '/text.lua')");
        QTest::newRow("require") << QByteArray("return require('textmod').answer");
        QTest::newRow("require names what it tried") << QByteArray(
            "local ok, err = pcall(require, 'none') return err:find('no file') and 42");
    }

    void source_text_loads_as_before()
    {
        QFETCH(QByteArray, code);
        auto state = prepared_state();
        // Integer results come back as qlonglong, so the expected value is built with that type.
        QCOMPARE(lua_run::first_result(state->get(), code), QVariant(qlonglong(42)));
    }

    // The host's own loading (format files and callbacks through dofile, editor text and
    // device chunks through LuaState::load, the syntax check) takes text only as well.
    void the_host_loads_text_only()
    {
        auto state = prepared_state();
        lua_State *L = state->get();
        lua_getglobal(L, "BIN");
        size_t len = 0;
        const char *bytes = lua_tolstring(L, -1, &len);
        const QByteArray binary(bytes, qsizetype(len));
        lua_pop(L, 1);

        QString error;
        // Here the host's own run path gets the raw dump as code. nullptr means no results are
        // wanted, only the error text.
        QVERIFY(!LuaState::run(L, binary, "=chunk", nullptr, &error));
        QVERIFY2(error.contains(QStringLiteral("binary chunk")), qPrintable(error));
        QVERIFY(
            !LuaState::run_file(L, m_dir.path() + QStringLiteral("/bin.luac"), nullptr, &error));
        QVERIFY2(error.contains(QStringLiteral("binary chunk")), qPrintable(error));

        LuaEngine engine(m_dir.path());
        // fromLatin1 maps each byte to one character, so the text handed to compile carries the
        // dump's bytes one to one.
        const auto [valid, message] = engine.compile(QString::fromLatin1(binary));
        QVERIFY(!valid);
        QVERIFY2(message.contains(QStringLiteral("binary chunk")), qPrintable(message));
    }
};

QTEST_GUILESS_MAIN(TestLuaChunks)
#include "test_lua_chunks.moc"
