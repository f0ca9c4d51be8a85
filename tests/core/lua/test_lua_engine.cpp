/*
 * Runs the syntax-check engine against modules written into a temporary folder that serves as the
 * engine's root. initTestCase writes a plain module and a package with an init file once, before
 * any engine exists. Most tests then make their own LuaEngine on that root and check compile, the
 * evaluate/call helpers, require, file execution and reset. The last two tests drive one engine
 * from several threads, then check that the process-wide accessor gives every thread the same
 * instance.
 */
#include "common/test_support.h"
#include "core/lua/lua_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

// The syntax-check engine: compile, the general interface, reset and concurrent use.
class TestLuaEngine : public QObject
{
    Q_OBJECT

private:
    // Its path is passed to every LuaEngine as the root. The require calls in general_interface
    // find plain.lua and pkg/init.lua there.
    QTemporaryDir m_dir;

    // The parent folder is created first so that nested paths like pkg/init.lua can be written.
    // QVERIFY in this helper returns only from the helper, so a failed open records the failure
    // while the caller carries on.
    static void write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        write(m_dir.path() + "/plain.lua", "return {kind = 'plain'}");
        write(m_dir.path() + "/pkg/init.lua", "return {kind = 'package'}");
    }

    // message is a substring that the error must contain. ":3:" is the line part of Lua's
    // "chunk:line:" prefix. The os.exit and endless-loop rows count as valid and still return,
    // which shows compile only parses and never runs the code.
    void compile_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "local a = 1\nreturn a" << true << "";
        QTest::newRow("error on line 3") << "local a = 1\nlocal b = 2\nlocal = 3\n"
                                         << false << ":3:";
        QTest::newRow("unclosed function") << "function f()\n  return 1\n"
                                           << false << "'end' expected";
        // An empty chunk is valid Lua and must give no message.
        QTest::newRow("empty") << "" << true << "";
        QTest::newRow("process exit is not run") << "os.exit(3)" << true << "";
        QTest::newRow("endless loop is not run") << "while true do end" << true << "";
    }

    void compile()
    {
        QFETCH(QString, code);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        LuaEngine engine(m_dir.path());
        // When code is valid, the error half of the pair must be empty.
        const auto [valid, error] = engine.compile(code);
        QCOMPARE(valid, ok);
        if (ok)
            QVERIFY(error.isEmpty());
        else
            QVERIFY2(error.contains(message), qPrintable(error));
    }

    void general_interface()
    {
        LuaEngine engine(m_dir.path());
        // This global comes from the engine itself, since no script here defines it.
        QCOMPARE(engine.eval(QStringLiteral("_IS_TOOL_HOST")), QVariant(true));
        QVERIFY(!engine.eval(QStringLiteral("_TOOL_HOST_VERSION")).toString().isEmpty());
        QCOMPARE(engine.execute(QStringLiteral("return 1, 2")), QVariant(QVariantList{1, 2}));
        QVERIFY(!engine.execute(QStringLiteral("x = 1")).isValid());
        QVERIFY_THROWS_EXCEPTION(LuaError, engine.execute(QStringLiteral("error('e')")));
        engine.execute(QStringLiteral("function add(a, b) return a + b end "
                                      "obj = {scale = function(v) return v * 10 end}"));
        QCOMPARE(engine.call_function(QStringLiteral("add"), {2, 3}), QVariant(5));
        QVERIFY(!engine.call_function(QStringLiteral("nothing")).isValid());
        const LuaTableRef obj = engine.eval(QStringLiteral("obj")).value<LuaTableRef>();
        QCOMPARE(engine.call_method(obj, QStringLiteral("scale"), {4}), QVariant(40));
        QVERIFY(!engine.call_method(obj, QStringLiteral("missing")).isValid());
        // "pkg" resolves to pkg/init.lua, so package-style modules are found under the root as
        // well as plain files.
        QCOMPARE(engine.require(QStringLiteral("plain")).value<LuaTableRef>().get("kind"),
                 QVariant(QStringLiteral("plain")));
        QCOMPARE(engine.require(QStringLiteral("pkg")).value<LuaTableRef>().get("kind"),
                 QVariant(QStringLiteral("package")));
        QVERIFY_THROWS_EXCEPTION(LuaError, engine.require(QStringLiteral("no_such_module")));

        // Level 0 keeps the position prefix off the message, so it can be compared exactly.
        const auto [ok, message] = engine.safe_execute(QStringLiteral("error('boom', 0)"));
        QVERIFY(!ok);
        QCOMPARE(message, QVariant(QStringLiteral("boom")));
        // With one argument, b is nil and `a + b` fails. safe_call catches this and reports ok
        // false with Lua's arithmetic message.
        const auto [call_ok, call_message] = engine.safe_call(QStringLiteral("add"), {1});
        QVERIFY(!call_ok);
        QVERIFY(call_message.toString().contains(QStringLiteral("arithmetic")));
        QCOMPARE(engine.safe_call(QStringLiteral("add"), {1, 1}).second, QVariant(2));

        // The nested list goes into Lua as a sequence. table_to_dict brings it back as a map keyed
        // "1" and "2", and numbers come back as qlonglong.
        const LuaTableRef t = engine.create_table({{"a", 1}, {"b", QVariantList{1, 2}}});
        QCOMPARE(engine.table_to_dict(t),
                 (QVariantMap{{"a", qlonglong(1)},
                              {"b", QVariantMap{{"1", qlonglong(1)}, {"2", qlonglong(2)}}}}));
        const LuaTableRef list =
            engine.eval(QStringLiteral("{1, {x = 2}, 3}")).value<LuaTableRef>();
        QCOMPARE(engine.table_to_list(list).size(), 3);
        QCOMPARE(engine.globals().get("add").typeId(), qMetaTypeId<LuaFunctionRef>());
        // print with a nil among its arguments must not throw. No output is checked.
        engine.execute(QStringLiteral("print('engine print', 1, nil, true)"));
    }

    void file_execution_keeps_the_path_out_of_the_source()
    {
        QTemporaryDir root;
        // The name holds a single quote, a double quote and "]]", each of which would end a Lua
        // string literal if the path were spliced into source text.
        const QString path = root.path() + QStringLiteral("/a'b\"c]].lua");
        write(path, "return 'from file'");
        LuaEngine engine(root.path());
        QCOMPARE(engine.execute_file(path), QVariant(QStringLiteral("from file")));
        QVERIFY_THROWS_EXCEPTION(LuaError, engine.execute_file(root.path() + "/missing.lua"));
    }

    // Only names still registered survive reset. "dropped" was unregistered first and "scratch"
    // was set by a script, so both are gone. registered_names lists the survivors in registration
    // order, and the engine's own _IS_TOOL_HOST is back.
    void reset_keeps_only_registered_globals()
    {
        LuaEngine engine(m_dir.path());
        engine.register_global(QStringLiteral("kept"), 7);
        engine.register_function(QStringLiteral("twice"),
                                 [](LuaArgs &args) { return QVariantList{args.to_int(0) * 2}; });
        engine.register_global(QStringLiteral("dropped"), 1);
        engine.unregister_global(QStringLiteral("dropped"));
        engine.execute(QStringLiteral("scratch = 1"));
        engine.reset();
        QCOMPARE(engine.eval(QStringLiteral("kept")), QVariant(7));
        QCOMPARE(engine.eval(QStringLiteral("twice(21)")), QVariant(42));
        QVERIFY(!engine.eval(QStringLiteral("scratch")).isValid());
        QVERIFY(!engine.eval(QStringLiteral("dropped")).isValid());
        QCOMPARE(engine.registered_names(), (QStringList{"kept", "twice"}));
        QCOMPARE(engine.eval(QStringLiteral("_IS_TOOL_HOST")), QVariant(true));
    }

    void concurrent_compiles_are_serialised()
    {
        LuaEngine engine(m_dir.path());
        std::atomic<int> wrong{0};
        std::atomic<int> done{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back(QThread::create([&, t] {
                for (int i = 0; i < 150; ++i) {
                    const bool valid = (i + t) % 3 != 0;
                    const QString code =
                        valid ? QStringLiteral("local v%1 = %2\nreturn v%1").arg(t).arg(i)
                              : QStringLiteral("local x = 1\n\nlocal = %1").arg(i);
                    const auto [ok, message] = engine.compile(code);
                    if (ok != valid || (!valid && !message.contains(QStringLiteral(":3:"))))
                        ++wrong;
                    if (t == 0 && i % 10 == 0)
                        engine.execute(QStringLiteral("counter = (counter or 0) + 1"));
                    ++done;
                }
            }));
            threads.back()->start();
        }
        // Each wait has its own 60-second limit. A timeout fails the test before the counts are
        // read.
        for (auto &thread : threads)
            QVERIFY(thread->wait(60000));
        QCOMPARE(done.load(), 6 * 150);
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(engine.eval(QStringLiteral("counter")), QVariant(15));
    }

    // Four threads call get_lua_engine at once. Every address they see must be the same, and must
    // equal LuaEngine::get_instance.
    void process_wide_engine_is_one_instance()
    {
        std::atomic<LuaEngine *> seen[4] = {};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back(QThread::create([&, t] { seen[t] = &get_lua_engine(); }));
            threads.back()->start();
        }
        for (auto &thread : threads)
            QVERIFY(thread->wait(10000));
        for (int t = 1; t < 4; ++t)
            QCOMPARE(seen[t].load(), seen[0].load());
        QCOMPARE(&LuaEngine::get_instance(), seen[0].load());
    }
};

QTEST_GUILESS_MAIN(TestLuaEngine)
#include "test_lua_engine.moc"
