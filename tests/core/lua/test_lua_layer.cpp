/*
 * Tests the C++ layer over the Lua C API, using one fresh LuaState per test function: init creates
 * it and cleanup destroys it, so no globals leak between tests. Helpers run code under the chunk
 * name "=test": run fails the test on a Lua error, and run_error returns the message or an empty
 * string. The tests cover host objects and functions called from Lua, result counts, function and
 * table handles and how long they live relative to the collector and the state, and QVariant
 * conversion both ways. Several tests compare lua_gettop before and after to show nothing is left
 * on the stack.
 */
#include "common/test_support.h"
#include "core/lua/lua_value.h"

#include <QtTest>

#include <memory>

// The C++ layer over the Lua C API: calling conventions, results, handles and conversion.
class TestLuaLayer : public QObject
{
    Q_OBJECT

private:
    // Owned here. Besides cleanup, handles_outliving_their_state_are_inert resets it early to
    // destroy the state under live handles.
    std::unique_ptr<LuaState> m_state;

    lua_State *L() const { return m_state->get(); }

    // Runs a chunk and answers its results; fails the test on a Lua error.
    QVariantList run(const QByteArray &code)
    {
        QVariantList results;
        QString error;
        const bool ok = LuaState::run(L(), code, "=test", &results, &error);
        if (!ok)
            qWarning() << "Lua error:" << error;
        // QVERIFY returns from the enclosing function on failure. Wrapping it in an immediately
        // called lambda keeps that return out of this function, which must return a list. After a
        // failure the possibly empty results are still returned.
        [&] { QVERIFY2(ok, qPrintable(error)); }();
        return results;
    }

    // Passing nullptr drops the results. An empty string means the chunk succeeded.
    QString run_error(const QByteArray &code)
    {
        QString error;
        const bool ok = LuaState::run(L(), code, "=test", nullptr, &error);
        return ok ? QString() : error;
    }

    void set_global(const char *name, const QVariant &value)
    {
        // lua_setglobal pops the pushed value, so the stack ends as it began.
        lua_convert::push(L(), value);
        lua_setglobal(L(), name);
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void init() { m_state = std::make_unique<LuaState>(); }
    void cleanup() { m_state.reset(); }

    void colon_and_dot_calls_pass_the_same_arguments()
    {
        auto object = std::make_shared<LuaDynamicObject>("calc");
        QList<int> seen_counts;
        object->add_method("add", [&](LuaArgs &args) {
            seen_counts.append(args.size());
            return QVariantList{args.to_int(0) + args.to_int(1)};
        });
        set_global("calc", QVariant::fromValue(LuaObjectPtr(object)));
        const int top = lua_gettop(L());
        // The three forms are a colon call (the object passed as self), a dot call without self,
        // and a dot call with the object passed by hand. seen_counts must read 2 every time, so a
        // leading argument that is the object itself is not counted among the method's arguments.
        const QVariantList r = run("return calc:add(2, 3), calc.add(2, 3), calc.add(calc, 2, 3)");
        QCOMPARE(r, (QVariantList{5, 5, 5}));
        QCOMPARE(seen_counts, (QList<int>{2, 2, 2}));
        QCOMPARE(lua_gettop(L()), top);
    }

    void host_object_fields_and_identity()
    {
        auto object = std::make_shared<LuaDynamicObject>("point");
        int x = 7;
        // x has a getter and a setter that both work on the local int. ro has only a getter.
        object->add_field(
            "x", [&] { return QVariant(x); }, [&](const QVariant &v) { x = v.toInt(); });
        object->add_field("ro", [] { return QVariant(QStringLiteral("fixed")); });
        LuaObjectPtr seen;
        set_global("p", QVariant::fromValue(LuaObjectPtr(object)));
        set_global("take", QVariant::fromValue(LuaHostFunction([&](LuaArgs &args) {
                       seen = args.object(0);
                       return QVariantList{};
                   })));
        // p.x + 1 reads 7 through the getter and writes 8 through the setter. A missing field
        // reads as nil rather than raising.
        QCOMPARE(run("p.x = p.x + 1; take(p); return p.x, p.ro, p.missing"),
                 (QVariantList{8, QStringLiteral("fixed"), QVariant()}));
        QCOMPARE(x, 8);
        // args.object(0) must hand back the same shared object that was set as p.
        QCOMPARE(seen.get(), object.get());
        QVERIFY(run_error("p.ro = 1").contains(QStringLiteral("cannot assign field 'ro'")));
        QVERIFY(run_error("p.nothing = 1").contains(QStringLiteral("nothing")));
        // A second handle on the same object compares equal in Lua.
        set_global("q", QVariant::fromValue(LuaObjectPtr(object)));
        // == is true but rawequal is false, so each handle is a distinct Lua value whose equality
        // goes by the object it wraps.
        QCOMPARE(run("return p == q, rawequal(p, q)"), (QVariantList{true, false}));
    }

    void several_results_stay_several_values()
    {
        set_global("triple", QVariant::fromValue(LuaHostFunction([](LuaArgs &) {
                       return QVariantList{255, QStringLiteral("g"), QVariant()};
                   })));
        set_global("none",
                   QVariant::fromValue(LuaHostFunction([](LuaArgs &) { return QVariantList{}; })));
        // select('#') counts 3 for triple, so a trailing nil result is kept as a value rather than
        // dropped. none gives 0.
        QCOMPARE(run("local r, g, b = triple(); return select('#', triple()), r, g, b == nil, "
                     "select('#', none())"),
                 (QVariantList{3, 255, QStringLiteral("g"), true, 0}));
    }

    void lua_call_results_keep_their_count()
    {
        const QVariantList fns = run("return function() return 1, 'two', {3} end, "
                                     "function() end, function() return 'one' end");
        QCOMPARE(fns.size(), 3);
        const LuaCallResult many = fns.at(0).value<LuaFunctionRef>().call();
        QVERIFY(many.ok);
        QCOMPARE(many.values.size(), 3);
        QCOMPARE(many.values.at(1), QVariant(QStringLiteral("two")));
        // Table handles index from 1, as Lua does, so at(1) is the first element of {3}.
        QCOMPARE(many.values.at(2).value<LuaTableRef>().at(1), QVariant(3));
        QCOMPARE(many.value().toList().size(), 3);
        const LuaCallResult none = fns.at(1).value<LuaFunctionRef>().call();
        QVERIFY(none.ok);
        QVERIFY(!none.value().isValid());
        QCOMPARE(fns.at(2).value<LuaFunctionRef>().call().value(), QVariant(QStringLiteral("one")));
    }

    // to_int truncates toward zero: 3.9 gives 3 and -3.9 gives -3. Numeric text is accepted.
    // Non-numeric text, a table or a missing argument raise Lua's standard "bad argument #1"
    // message.
    void argument_readers_data()
    {
        QTest::addColumn<QByteArray>("call");
        QTest::addColumn<QString>("expected");
        QTest::newRow("int truncates up") << QByteArray("return f(3.9)") << "3";
        QTest::newRow("int truncates negative") << QByteArray("return f(-3.9)") << "-3";
        QTest::newRow("numeric text") << QByteArray("return f('12')") << "12";
        QTest::newRow("text arg rejected")
            << QByteArray("return f('x1')") << "bad argument #1 (number expected, got string)";
        QTest::newRow("table rejected")
            << QByteArray("return f({})") << "bad argument #1 (number expected, got table)";
        QTest::newRow("missing") << QByteArray("return f()") << "bad argument #1";
    }

    void argument_readers()
    {
        QFETCH(QByteArray, call);
        QFETCH(QString, expected);
        set_global("f", QVariant::fromValue(LuaHostFunction([](LuaArgs &args) {
                       return QVariantList{QString::number(args.to_int(0))};
                   })));
        QVariantList results;
        QString error;
        // A row passes either through its result text or through an error containing the same
        // expected text.
        if (LuaState::run(L(), call, "=test", &results, &error))
            QCOMPARE(results.value(0).toString(), expected);
        else
            QVERIFY2(error.contains(expected), qPrintable(error));
    }

    // Both a LuaError and a std::exception thrown from a host function must reach Lua as errors
    // that pcall can catch. The exact comparison shows the message carries no position prefix.
    void host_failures_become_lua_errors()
    {
        set_global("fail_lua", QVariant::fromValue(LuaHostFunction([](LuaArgs &) -> QVariantList {
                       throw LuaError(QStringLiteral("host says no"));
                   })));
        set_global("fail_std", QVariant::fromValue(LuaHostFunction([](LuaArgs &) -> QVariantList {
                       throw std::runtime_error("std failure");
                   })));
        QCOMPARE(run("local ok1, e1 = pcall(fail_lua); local ok2, e2 = pcall(fail_std); "
                     "return ok1, e1, ok2, e2"),
                 (QVariantList{false, QStringLiteral("host says no"), false,
                               QStringLiteral("std failure")}));
        const LuaCallResult r =
            run("return function() error('boom', 0) end").value(0).value<LuaFunctionRef>().call();
        QVERIFY(!r.ok);
        QCOMPARE(r.error, QStringLiteral("boom"));
        // error({}) raises a non-string value. The call result still gets a text message naming
        // its type.
        const LuaCallResult table_error =
            run("return function() error({}) end").value(0).value<LuaFunctionRef>().call();
        QVERIFY(table_error.error.contains(QStringLiteral("table")));
        // After all these failures the state must still run plain code.
        QCOMPARE(run("return 1 + 1"), QVariantList{2});
    }

    void host_function_state_is_freed_by_the_collector()
    {
        // Once token is reset, the copy captured in the closure is the only owner. watch therefore
        // shows exactly when Lua's collector destroys the host function's state.
        auto token = std::make_shared<int>(1);
        std::weak_ptr<int> watch = token;
        set_global("f", QVariant::fromValue(
                            LuaHostFunction([token](LuaArgs &) { return QVariantList{*token}; })));
        token.reset();
        QCOMPARE(run("return f()"), QVariantList{1});
        QVERIFY(!watch.expired());
        // With the global cleared, nothing in Lua refers to f, so the full collections must free
        // it and its capture.
        run("f = nil; collectgarbage(); collectgarbage()");
        QVERIFY(watch.expired());
    }

    void function_handle_releases_its_registry_slot()
    {
        // weak holds its values weakly, so weak[1] survives a collection only while something else
        // refers to the function.
        run("weak = setmetatable({}, {__mode = 'v'}); weak[1] = function() return 5 end");
        {
            lua_getglobal(L(), "weak");
            lua_rawgeti(L(), -1, 1);
            // The handle takes a reference to the value at the top of the stack. Both the function
            // and weak are popped next, leaving the handle as the only strong reference.
            LuaFunctionRef ref(L(), -1);
            lua_pop(L(), 2);
            run("collectgarbage(); collectgarbage()");
            QCOMPARE(run("return weak[1] ~= nil"), QVariantList{true});
            QCOMPARE(ref.call().value(), QVariant(5));
        }
        // The handle went out of scope at the closing brace. Its reference must be gone, so this
        // collection clears weak[1].
        run("collectgarbage(); collectgarbage()");
        QCOMPARE(run("return weak[1] == nil"), QVariantList{true});
    }

    void handles_outliving_their_state_are_inert()
    {
        const QVariantList r = run("return function() return 1 end, {1, 2}");
        LuaFunctionRef fn = r.at(0).value<LuaFunctionRef>();
        LuaTableRef table = r.at(1).value<LuaTableRef>();
        QVERIFY(fn.valid());
        QCOMPARE(table.length(), 2);
        // This destroys the state while fn and table are still held here.
        m_state.reset();
        QVERIFY(!fn.valid());
        QVERIFY(!table.valid());
        // Calls and reads on a dead handle must report failure, zero or an invalid value instead
        // of touching the freed state.
        const LuaCallResult call = fn.call();
        QVERIFY(!call.ok);
        QVERIFY(!call.error.isEmpty());
        QCOMPARE(table.length(), 0);
        QVERIFY(!table.get("x").isValid());
    }

    void handles_do_not_cross_states()
    {
        LuaState other;
        const QVariantList r = run("return {}");
        lua_State *O = other.get();
        const int top = lua_gettop(O);
        // A table handle from m_state is refused by the other state with LuaError, and the other
        // stack is restored before the throw.
        QVERIFY_THROWS_EXCEPTION(LuaError, lua_convert::push(O, r.at(0)));
        QCOMPARE(lua_gettop(O), top);
    }

    // Integral numbers become qlonglong and fractional ones double. A table whose keys are exactly
    // 1..n becomes a list. Holes or other keys make a map with keys turned to text. An empty table
    // becomes an empty map. A subtable reached twice is copied twice rather than reported as a
    // cycle.
    void lua_to_host_data()
    {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("integer") << QByteArray("42") << QVariant(qlonglong(42));
        QTest::newRow("real") << QByteArray("1.5") << QVariant(1.5);
        QTest::newRow("string") << QByteArray("'héllo'") << QVariant(QStringLiteral("héllo"));
        QTest::newRow("bool") << QByteArray("false") << QVariant(false);
        QTest::newRow("sequence") << QByteArray("{10, 'b', true}")
                                  << QVariant(
                                         QVariantList{qlonglong(10), QStringLiteral("b"), true});
        QTest::newRow("holey keys are a map")
            << QByteArray("{[1] = 'a', [3] = 'c'}")
            << QVariant(QVariantMap{{"1", QStringLiteral("a")}, {"3", QStringLiteral("c")}});
        QTest::newRow("mixed keys are a map")
            << QByteArray("{1, x = 2}")
            << QVariant(QVariantMap{{"1", qlonglong(1)}, {"x", qlonglong(2)}});
        QTest::newRow("empty table") << QByteArray("{}") << QVariant(QVariantMap{});
        QTest::newRow("nested") << QByteArray("{a = {1, 2}, b = {c = 'd'}}")
                                << QVariant(
                                       QVariantMap{{"a", QVariantList{qlonglong(1), qlonglong(2)}},
                                                   {"b", QVariantMap{{"c", QStringLiteral("d")}}}});
        QTest::newRow("shared subtable is no cycle")
            << QByteArray("(function() local s = {1} return {s, s} end)()")
            << QVariant(QVariantList{QVariantList{qlonglong(1)}, QVariantList{qlonglong(1)}});
    }

    void lua_to_host()
    {
        QFETCH(QByteArray, expression);
        QFETCH(QVariant, expected);
        const int top = lua_gettop(L());
        // load and pcall return 0 on success, hence the negations. The one result is read and
        // popped so the stack ends at top.
        QVERIFY(!LuaState::load(L(), "return " + expression, "=expr"));
        QVERIFY(!LuaState::pcall(L(), 0, 1));
        const QVariant value = lua_convert::to_variant(L(), -1);
        lua_pop(L(), 1);
        QCOMPARE(value, expected);
        QCOMPARE(lua_gettop(L()), top);
    }

    void host_to_lua_round_trip()
    {
        // QVariantMap, QVariantList, QByteArray and double each have their own push path. The byte
        // array is two bytes long, and byte 2 must read 255 in Lua.
        const QVariantMap map{
            {"name", QStringLiteral("fmt")},
            {"list", QVariantList{1, QStringLiteral("two"), QVariantMap{{"k", true}}}},
            {"bytes", QByteArray("\x00\xff", 2)},
            {"real", 2.25}};
        set_global("m", map);
        QCOMPARE(
            run("return #m.list, m.list[2], m.list[3].k, #m.bytes, m.bytes:byte(2), m.real, "
                "type(m.name)"),
            (QVariantList{3, QStringLiteral("two"), true, 2, 255, 2.25, QStringLiteral("string")}));
        lua_getglobal(L(), "m");
        QCOMPARE(lua_convert::table_to_map(L(), -1).value("real"), QVariant(2.25));
        lua_pop(L(), 1);
    }

    void table_data_keeps_keys_and_order()
    {
        const QVariantList r = run("return {'a', 'b', name = 'n', [10] = 'ten'}");
        // table_to_data works on a stack index, so the handle pushes its table first. The table is
        // popped right after.
        r.at(0).value<LuaTableRef>().push(L());
        const LuaTableData data = lua_convert::table_to_data(L(), -1);
        lua_pop(L(), 1);
        // The four entries keep their key types. Integer keys 1 and 2 come first in order, 10
        // stays an integer, and "name" stays text. contains("10") is false, so a numeric key and
        // its text form differ.
        QCOMPARE(data.size(), 4);
        QCOMPARE(data.entries.at(0).first, QVariant(qlonglong(1)));
        QCOMPARE(data.entries.at(1).first, QVariant(qlonglong(2)));
        QCOMPARE(data.value(QVariant(10)), QVariant(QStringLiteral("ten")));
        QCOMPARE(data.value("name"), QVariant(QStringLiteral("n")));
        QVERIFY(!data.contains(QVariant(QStringLiteral("10"))));
    }

    // The nil at index 4 ends the list. It holds three items and drops 5, with the nested {x = 2}
    // converted to a map.
    void table_to_list_stops_at_first_nil()
    {
        run("t = {1, {x = 2}, 3, nil, 5}");
        lua_getglobal(L(), "t");
        const QVariantList list = lua_convert::table_to_list(L(), -1);
        lua_pop(L(), 1);
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(1), QVariant(QVariantMap{{"x", qlonglong(2)}}));
    }

    void table_handle_reads_and_writes()
    {
        LuaTableRef t = run("t = {x = 1}; return t").value(0).value<LuaTableRef>();
        // Writes through the handle land in the live table, so the Lua code then reads t.y[2] as
        // 2.
        t.set(QStringLiteral("y"), QVariantList{1, 2});
        QCOMPARE(run("return t.y[2]"), QVariantList{2});
        QCOMPARE(t.get("x"), QVariant(1));
        QVERIFY(t.contains(QStringLiteral("y")));
        QVERIFY(!t.contains(QStringLiteral("z")));
        // A nil key raises LuaError. The table then still holds exactly x and y.
        QVERIFY_THROWS_EXCEPTION(LuaError, t.set(QVariant(), 1));
        QCOMPARE(t.keys().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLuaLayer)
#include "test_lua_layer.moc"
