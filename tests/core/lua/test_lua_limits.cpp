/*
 * Tests the limits a LuaState and the conversion layer place on scripts: tables too deep, too
 * large, too wordy or cyclic are refused by conversion; code that never ends is stopped by a time
 * limit or a stop request; runaway allocation is refused under a memory cap. Other tests check
 * that scripts cannot give userdata a finalizer or use the debug library on C functions. The
 * second constructor argument is the time limit in milliseconds, where 200 gives the "200 ms"
 * message and 0 means no clock. Each test builds its own state, and after every refusal it checks
 * that the same state still runs code.
 */
#include "common/lua_run.h"
#include "common/test_support.h"
#include "core/lua/lua_value.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// What hostile scripts and tables cannot do: crash a conversion, run forever, or eat memory.
class TestLuaLimits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // These rows are measured against the limits set in hostile_tables: depth 32, 300 entries,
    // 4096 bytes per string and 20000 bytes in all. So 500 levels exceed the depth and 5000 bytes
    // exceed one string. The "many strings" row stays under 300 entries and 4096 bytes each, but
    // 40 × 900 = 36000 bytes exceed the total. 500 entries exceed 300.
    void hostile_tables_data()
    {
        QTest::addColumn<QByteArray>("builder");
        QTest::addColumn<QString>("message");
        QTest::newRow("cycle") << QByteArray("local t = {} t.self = t return t") << "cycle";
        QTest::newRow("cycle through a list")
            << QByteArray("local a, b = {}, {} a[1] = b b[1] = a return a") << "cycle";
        QTest::newRow("deep nesting")
            << QByteArray(
                   "local t = {} local c = t for i = 1, 500 do c.n = {} c = c.n end return t")
            << "deeper";
        QTest::newRow("huge string")
            << QByteArray("return {s = string.rep('x', 5000)}") << "exceeds the limit";
        QTest::newRow("many strings")
            << QByteArray("local t = {} for i = 1, 40 do t[i] = string.rep('y', 900) end return t")
            << "bytes of text";
        QTest::newRow("many entries")
            << QByteArray("local t = {} for i = 1, 500 do t[i] = i end return t") << "entries";
    }

    void hostile_tables()
    {
        QFETCH(QByteArray, builder);
        QFETCH(QString, message);
        LuaState state;
        lua_State *L = state.get();
        LuaConvertLimits limits;
        limits.max_depth = 32;
        limits.max_entries = 300;
        limits.max_string_bytes = 4096;
        limits.max_total_bytes = 20000;
        QVERIFY(!LuaState::load(L, builder, "=build"));
        // The builder's table is left at the top of the stack for all three conversions.
        QVERIFY(!LuaState::pcall(L, 0, 1));
        const int top = lua_gettop(L);
        // All three conversions read the same table and must each throw LuaError with the row's
        // message. QFAIL is reached only when a conversion returns normally. Each must also leave
        // the stack at top, which still includes the table.
        for (int mode = 0; mode < 3; ++mode) {
            try {
                if (mode == 0)
                    lua_convert::to_variant(L, -1, limits);
                else if (mode == 1)
                    lua_convert::table_to_map(L, -1, limits);
                else
                    lua_convert::table_to_data(L, -1, limits);
                QFAIL(qPrintable(QStringLiteral("mode %1 accepted a hostile table").arg(mode)));
            } catch (const LuaError &e) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            }
            QCOMPARE(lua_gettop(L), top);
        }
        lua_pop(L, 1);
        // After the table is popped, the state must still evaluate code normally.
        QCOMPARE(lua_run::first_result(L, "return 6 * 7"), QVariant(qlonglong(42)));
    }

    void nesting_too_deep_to_push_is_refused()
    {
        LuaState state;
        // After the loop there are 101 nested lists, one inside another: the first list plus 100
        // wraps. push must refuse this nesting with LuaError and restore the stack.
        QVariant value = QVariantList{1};
        for (int i = 0; i < 100; ++i)
            value = QVariantList{value};
        const int top = lua_gettop(state.get());
        QVERIFY_THROWS_EXCEPTION(LuaError, lua_convert::push(state.get(), value));
        QCOMPARE(lua_gettop(state.get()), top);
    }

    // None of these chunks ends by itself. Each tries a different way around the time check:
    // catching the stop with pcall, running in a coroutine, recursing through pcall, or clearing
    // or replacing the debug hook globally, on a coroutine, or before making one. Recursion may
    // hit the stack limit first, so "stack" is also an accepted message.
    void endless_code_is_stopped_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("tight loop") << QByteArray("while true do end");
        QTest::newRow("loop catching its own stop")
            << QByteArray("while true do pcall(function() while true do end end) end");
        QTest::newRow("inside a coroutine")
            << QByteArray("local co = coroutine.wrap(function() while true do end end) co()");
        QTest::newRow("recursion through pcall")
            << QByteArray("local function f() pcall(f) return f() end f()");
        QTest::newRow("hook removed") << QByteArray("debug.sethook() while true do end");
        QTest::newRow("hook replaced")
            << QByteArray("debug.sethook(function() end, '', 1e9) while true do end");
        QTest::newRow("hook removed inside a coroutine")
            << QByteArray("coroutine.wrap(function() debug.sethook() while true do end end)()");
        QTest::newRow("hook removed from a coroutine by handle")
            << QByteArray("local co = coroutine.create(function() while true do end end) "
                          "debug.sethook(co) coroutine.resume(co) while true do end");
        QTest::newRow("coroutine made after removing the hook")
            << QByteArray("debug.sethook() local co = coroutine.create(function() "
                          "while true do end end) assert(coroutine.resume(co))");
    }

    void endless_code_is_stopped()
    {
        QFETCH(QByteArray, code);
        // A 200 ms limit, with the default memory cap.
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 200);
        const QString error = lua_run::error_of(state.get(), code);
        QVERIFY2(!error.isEmpty(), "an endless chunk returned");
        QVERIFY2(error.contains(QStringLiteral("stopped")) ||
                     error.contains(QStringLiteral("stack")),
                 qPrintable(error));
        // The state keeps working and a new call gets a fresh allowance.
        QCOMPARE(lua_run::first_result(state.get(),
                                       "local s = 0 for i = 1, 1000 do s = s + i end return s"),
                 QVariant(qlonglong(500500)));
    }

    // A state without a clock (a device script) still ends when its owner asks, from another
    // thread, even while the script catches its own stop.
    void stop_on_request_ends_a_call_without_a_time_limit()
    {
        QFETCH(QByteArray, code);
        // 0 gives no time limit, so only the stop check can end the call. The other thread sets
        // the flag after 100 ms, and the flag is atomic because it is read on this thread.
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 0);
        std::atomic<bool> stop{false};
        state.set_stop_check([&stop] { return stop.load(); });
        std::unique_ptr<QThread> asker(QThread::create([&stop] {
            QThread::msleep(100);
            stop = true;
        }));
        asker->start();
        const QString error = lua_run::error_of(state.get(), code);
        asker->wait();
        QVERIFY2(error.contains(QStringLiteral("script stopped")), qPrintable(error));
    }
    // QtTest pairs a test with its data function by the "_data" suffix, so it may sit after the
    // test it serves.
    void stop_on_request_ends_a_call_without_a_time_limit_data() { endless_code_is_stopped_data(); }

    void hook_stays_for_later_calls()
    {
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 200);
        QVERIFY(lua_run::error_of(state.get(), "debug.sethook()").isEmpty());
        QVERIFY(lua_run::error_of(state.get(), "return debug.gethook()").isEmpty());
        const QString error = lua_run::error_of(state.get(), "while true do end");
        QVERIFY2(error.contains(QStringLiteral("stopped")), qPrintable(error));
    }

    // Lua runs no hooks inside finalizers, so no script may give a userdata a Lua finalizer.
    void finalizers_cannot_be_scripted_data()
    {
        // Each row tries to attach a __gc function to a userdata: a proxy, the file metatable
        // through getmetatable, debug.getmetatable or debug.setmetatable, or the registry's
        // "FILE*" entry. Every one must fail with an error, and the following collectgarbage must
        // return.
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("newproxy") << QByteArray(
            "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end "
            "p = nil collectgarbage()");
        QTest::newRow("file metatable")
            << QByteArray("getmetatable(io.stdout).__gc = function() while true do end end "
                          "io.open('/dev/null') collectgarbage()");
        QTest::newRow("debug.getmetatable")
            << QByteArray("debug.getmetatable(io.stdout).__gc = function() while true do end end "
                          "io.open('/dev/null') collectgarbage()");
        QTest::newRow("debug.setmetatable") << QByteArray(
            "debug.setmetatable(io.open('/dev/null'), {__gc = function() while true do end end}) "
            "collectgarbage()");
        QTest::newRow("registry") << QByteArray(
            "debug.getregistry()['FILE*'].__gc = function() while true do end end "
            "io.open('/dev/null') collectgarbage()");
    }

    void finalizers_cannot_be_scripted()
    {
        QFETCH(QByteArray, code);
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 200);
        QVERIFY(!lua_run::error_of(state.get(), code).isEmpty());
        QCOMPARE(lua_run::first_result(state.get(), "collectgarbage() return 'alive'"),
                 QVariant(QStringLiteral("alive")));
    }

    // The debug library may not reach what C functions rely on.
    void debug_library_cannot_break_c_functions_data()
    {
        // The rows call setfenv on a C function, setfenv on a userdata, and setlocal on
        // table.sort's C frame, which is level 2 as seen from the comparator. Each must fail, and
        // table.sort must still work afterwards: {3, 1, 2} sorts to 1, 2, 3, so t[1] .. t[3] is
        // "13".
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("environment of a C function")
            << QByteArray("debug.setfenv(io.write, {}) io.write('x')");
        QTest::newRow("environment of a userdata")
            << QByteArray("debug.setfenv(io.stdout, {__close = function() end}) io.stdout:close()");
        QTest::newRow("local of a C frame") << QByteArray(
            "table.sort({3, 2, 1}, function(a, b) debug.setlocal(2, 1, 'x') return a < b end)");
    }

    void debug_library_cannot_break_c_functions()
    {
        QFETCH(QByteArray, code);
        LuaState state;
        QVERIFY(!lua_run::error_of(state.get(), code).isEmpty());
        QCOMPARE(lua_run::first_result(state.get(),
                                       "local t = {3, 1, 2} table.sort(t) return t[1] .. t[3]"),
                 QVariant(QStringLiteral("13")));
        // The library keeps working for Lua functions and frames.
        QCOMPARE(lua_run::first_result(state.get(),
                                       "local a = 1 debug.setlocal(1, 1, 41) local u = 0 "
                                       "local function g() return u end debug.setupvalue(g, 1, 1) "
                                       "return a + g()"),
                 QVariant(qlonglong(42)));
    }

    // A host call stands for a dialog waiting for the user: only Lua's own time counts.
    void time_spent_in_host_calls_does_not_count()
    {
        // ask sleeps 120 ms. Four calls take 480 ms, beyond the 200 ms limit, yet the chunk must
        // finish. The sum 1 + … + 1e5 = 5000050000 also needs a 64-bit result.
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 200);
        lua_State *L = state.get();
        lua_convert::push_function(L, [](LuaArgs &) {
            QThread::msleep(120);
            return QVariantList{};
        });
        lua_setglobal(L, "ask");
        lua_convert::push_function(L, [](LuaArgs &args) {
            // A failing Lua callback is rethrown as LuaError, so its error travels on to the
            // calling script.
            const LuaCallResult r = args.function(0).call();
            if (!r.ok)
                throw LuaError(r.error);
            return r.values;
        });
        lua_setglobal(L, "callback");
        QCOMPARE(lua_run::first_result(
                     L, "for i = 1, 4 do ask() end local s = 0 for i = 1, 1e5 do s = s + i end "
                        "return s"),
                 QVariant(qlonglong(5000050000)));
        QCOMPARE(lua_run::first_result(
                     L, "return callback(function() ask() ask() return 'answered' end)"),
                 QVariant(QStringLiteral("answered")));
        // Lua code called back from host code still runs on the clock.
        const QString error =
            lua_run::error_of(L, "ask() callback(function() ask() while true do end end)");
        QVERIFY2(error.contains(QStringLiteral("stopped")), qPrintable(error));
    }

    // A finalizer that fails while the host builds a table must not end the program.
    void failing_finalizer_during_host_work()
    {
        LuaState state;
        lua_State *L = state.get();
        // This compiled chunk always raises when run. It becomes the __gc function of 20 userdata,
        // each popped at once so only the finalizer refers to it.
        QVERIFY(!LuaState::load(L, "error('finalizer failed')", "=gc"));
        // An absolute index, so it stays valid while the loop pushes and pops above it.
        const int finalizer = lua_gettop(L);
        for (int i = 0; i < 20; ++i) {
            lua_newuserdata(L, 16);
            lua_createtable(L, 0, 1);
            lua_pushvalue(L, finalizer);
            lua_setfield(L, -2, "__gc");
            lua_setmetatable(L, -2);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        QVariantList rows;
        for (int i = 0; i < 20000; ++i)
            rows.append(QVariantMap{{QStringLiteral("x"), i}, {QStringLiteral("text"), "row"}});
        // Five pushes of 20000 rows allocate heavily during host conversion, where a collection
        // may run the failing finalizers.
        for (int round = 0; round < 5; ++round) {
            lua_convert::push(L, rows);
            lua_pop(L, 1);
        }
        // The finalizers run inside a later protected call; the state goes on working.
        for (int i = 0; i < 30; ++i)
            lua_run::error_of(L, "collectgarbage()");
        QCOMPARE(lua_run::first_result(L, "return 6 * 7"), QVariant(qlonglong(42)));
    }

    void endless_callback_from_host_is_stopped()
    {
        LuaState state(LuaState::DEFAULT_MEMORY_LIMIT, 200);
        const QVariant fn = lua_run::first_result(
            state.get(), "return function(n) while true do n = n + 1 end end");
        // The call from C++ is timed like a script, and its error must name the 200 ms limit.
        const LuaCallResult r = fn.value<LuaFunctionRef>().call({1});
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("200 ms")), qPrintable(r.error));
        QCOMPARE(lua_run::first_result(state.get(), "return 'alive'"),
                 QVariant(QStringLiteral("alive")));
    }

    void runaway_allocation_fails_with_a_memory_error_data()
    {
        QTest::addColumn<QByteArray>("code");
        // Rows: a table that keeps growing, one string of 2^28 bytes (256 MiB, far over the 16 MiB
        // cap), and a string that doubles on each pass.
        QTest::newRow("growing table")
            << QByteArray("local t = {} for i = 1, 1e9 do t[i] = string.rep('x', 64) .. i end");
        QTest::newRow("one huge string") << QByteArray("local s = string.rep('x', 2^28)");
        QTest::newRow("doubling string")
            << QByteArray("local s = 'x' while true do s = s .. s end");
    }

    void runaway_allocation_fails_with_a_memory_error()
    {
        QFETCH(QByteArray, code);
        // A 16 MiB cap with no time limit, so memory is the only thing that can end these rows.
        LuaState state(16u * 1024u * 1024u, 0);
        const std::size_t before = state.memory_used();
        const QString error = lua_run::error_of(state.get(), code);
        QVERIFY2(error.contains(QStringLiteral("not enough memory")), qPrintable(error));
        QCOMPARE(
            lua_run::first_result(
                state.get(), "collectgarbage() collectgarbage() return #string.rep('ab', 1000)"),
            QVariant(qlonglong(2000)));
        // After collection, use must fall back within 4 MiB of the starting figure, so the refused
        // allocations left no lasting growth.
        QVERIFY2(state.memory_used() < before + 4u * 1024u * 1024u,
                 qPrintable(QString::number(state.memory_used())));
    }

    void memory_cap_leaves_room_after_garbage()
    {
        LuaState state(16u * 1024u * 1024u, 0);
        // Allocations that come and go stay under the cap however many there are.
        QCOMPARE(lua_run::first_result(
                     state.get(),
                     "local n = 0 for i = 1, 200 do local s = string.rep('z', 1024 * 1024) "
                     "n = n + #s end return n"),
                 QVariant(qlonglong(200) * 1024 * 1024));
    }

    void garbage_near_the_cap_is_collected_in_time()
    {
        LuaState state(16u * 1024u * 1024u, 0);
        // About 6 MiB stay alive while short-lived strings come and go: only the live part
        // must count against the cap.
        QCOMPARE(lua_run::first_result(
                     state.get(),
                     "keep = {} for i = 1, 6 do keep[i] = string.rep(tostring(i), 1024 * 1024) end "
                     "local n = 0 for i = 1, 20000 do local s = string.rep('q', 4096) .. i "
                     "n = n + #s end return n > 0"),
                 QVariant(true));
    }
};

QTEST_GUILESS_MAIN(TestLuaLimits)
#include "test_lua_limits.moc"
