/*
 * Tests how LuaCustomFormat turns a Lua script into a name, description, settings rules, script
 * makers and single-point text, and how lua_format_discovery feeds FormatManager from shipped and
 * user folders. One LuaScriptRuntime with a 300 ms limit is shared by every test. Each test gets a
 * fresh temporary folder and a cleared config, writes scripts with write() and loads them with
 * load(). Many tests end by running a trivial script, which shows a broken or endless script left
 * the runtime usable. Log checks install a handler with set_app_log_handler and remove it before
 * asserting.
 */
#include "common/test_support.h"
#include "core/app_log.h"
#include "core/config.h"
#include "core/lua/lua_script_runtime.h"
#include "data/pos_list.h"
#include "formats/format_manager.h"
#include "formats/lua_custom_format.h"
#include "formats/lua_format_discovery.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

// Loading format scripts: settings parsing, broken files, makers and discovery.
class TestLuaCustomFormat : public QObject
{
    Q_OBJECT

private:
    // Shared by every test, so endless scripts depend on its time limit to return, and globals
    // they set persist into later tests.
    std::unique_ptr<LuaScriptRuntime> m_runtime;
    // Replaced in init(), which removes the previous folder and gives each test an empty one.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Writes text to name inside folder, or inside the test's temporary folder when none is given,
    // creating the folder first. It stops the whole run with qFatal if the file cannot be opened
    // and returns the full path.
    QString write(const QString &name, const QByteArray &text, const QString &folder = {})
    {
        const QString dir = folder.isEmpty() ? m_dir->path() : folder;
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

    // The file name matters: a format whose script fails takes its name from it, for example
    // "my.format.lua" gives "my.format".
    std::shared_ptr<LuaCustomFormat> load(const QByteArray &text, const QString &name = "fmt.lua")
    {
        return std::make_shared<LuaCustomFormat>(write(name, text), *m_runtime);
    }

    // Besides the two points, X=(10, 20) and C=(300, 400) are set and A and S are left as they
    // are; the makers below read p.x.x as 10 and the C region as 300, 400 from here.
    static PosList two_points()
    {
        PosList list;
        list.append(PosColor::from_xy_rgb(100, 200, 0xFF0000));
        list.append(PosColor::from_xy_rgb(90, 250, 0x00FF00));
        list.x = {10, 20};
        list.c = {300, 400};
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_runtime = std::make_unique<LuaScriptRuntime>(test_support::runtime_dir() +
                                                       QStringLiteral("/scripts"));
        // Bounds the endless-loop rows so that they fail instead of hanging the run.
        m_runtime->set_time_limit_ms(300);
    }
    void init()
    {
        // Cleared so that values set with set_config in one test do not replace another test's
        // defaults.
        config().clear();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void settings_entries_data()
    {
        QTest::addColumn<QByteArray>("args");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("extra");

        // Stored as ints because the column type is int and the row stream takes plain values.
        const int STRING = int(SettingType::STRING), NUMBER = int(SettingType::NUMBER),
                  BOOLEAN = int(SettingType::BOOLEAN), SELECT = int(SettingType::SELECT),
                  SLIDER = int(SettingType::SLIDER);
        // A number default with a two-number table gives a slider whose range is those two
        // numbers; this label is kept unchanged as the key.
        QTest::newRow("slider") << QByteArray("{'预设相似度', 90, {10, 100}}") << 1 << 0
                                << "预设相似度"
                                << "预设相似度" << SLIDER << "90"
                                << "10-100";
        // ASCII labels become lowercase keys, so "Flag" gives "flag".
        QTest::newRow("boolean") << QByteArray("{'Flag', true}") << 1 << 0 << "flag"
                                 << "Flag" << BOOLEAN << "true"
                                 << "";
        // A boolean default decides the type even when a two-number table follows.
        QTest::newRow("boolean beats options")
            << QByteArray("{'B', false, {1, 2}}") << 1 << 0 << "b"
            << "B" << BOOLEAN << "false"
            << "";
        QTest::newRow("select") << QByteArray("{'Mode', 'b', {'a', 'b', 'c'}}") << 1 << 0 << "mode"
                                << "Mode" << SELECT << "b"
                                << "a|b|c";
        // Three numbers make a select, not a slider; only a two-number table gives a range.
        QTest::newRow("three numbers select") << QByteArray("{'N', 3, {1, 2, 3}}") << 1 << 0 << "n"
                                              << "N" << SELECT << "3"
                                              << "1|2|3";
        QTest::newRow("number") << QByteArray("{'Count', 5}") << 1 << 0 << "count"
                                << "Count" << NUMBER << "5"
                                << "";
        QTest::newRow("string") << QByteArray("{'Text', 'hi'}") << 1 << 0 << "text"
                                << "Text" << STRING << "hi"
                                << "";
        // A space in the label becomes an underscore in the key, and letters are lowercased.
        QTest::newRow("label to key") << QByteArray("{'Space Pad', 'x'}") << 1 << 0 << "space_pad"
                                      << "Space Pad" << STRING << "x"
                                      << "";
        // A string in the options slot becomes a single choice, not one per character.
        QTest::newRow("text options are one choice")
            << QByteArray("{'Mode', 'b', 'abc'}") << 1 << 0 << "mode"
            << "Mode" << SELECT << "b"
            << "abc";
        // An empty options table is ignored, and the type follows the default value.
        QTest::newRow("empty options") << QByteArray("{'E', 'x', {}}") << 1 << 0 << "e"
                                       << "E" << STRING << "x"
                                       << "";
        // An empty label is replaced by a generated one ending in the entry's 1-based position
        // among all entries, here 2, and that label is also the key.
        QTest::newRow("empty label") << QByteArray("{'A', 1}, {'', 'x'}") << 2 << 1 << "设置2"
                                     << "设置2" << STRING << "x"
                                     << "";
        // A false label is treated like an empty one; position 3 counts every entry, including
        // those before it.
        QTest::newRow("false label")
            << QByteArray("{'A', 1}, {'B', 2}, {false, 'x'}") << 3 << 2 << "设置3"
            << "设置3" << STRING << "x"
            << "";
        // An entry with only one value is dropped, so the list keeps only "T".
        QTest::newRow("single value skipped") << QByteArray("{'only'}, {'T', 't'}") << 1 << 0 << "t"
                                              << "T" << STRING << "t"
                                              << "";
        // An empty table, false and an empty string are each dropped as entries.
        QTest::newRow("empty and false skipped")
            << QByteArray("{}, false, '', {'T', 't'}") << 1 << 0 << "t"
            << "T" << STRING << "t"
            << "";
        // A bare string entry is read character by character: "ab" gives the label "a" and the
        // default "b".
        QTest::newRow("text entry is its characters") << QByteArray("'ab'") << 1 << 0 << "a"
                                                      << "a" << STRING << "b"
                                                      << "";
        // An empty table in the label slot gets a generated label, like an empty string.
        QTest::newRow("empty table label") << QByteArray("{{}, 'x'}") << 1 << 0 << "设置1"
                                           << "设置1" << STRING << "x"
                                           << "";
        // A non-empty table in the label slot drops the whole entry.
        QTest::newRow("table label skipped")
            << QByteArray("{{1}, 'x'}, {'T', 't'}") << 1 << 0 << "t"
            << "T" << STRING << "t"
            << "";
    }

    void settings_entries()
    {
        QFETCH(QByteArray, args);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, type);
        QFETCH(QString, def);
        QFETCH(QString, extra);
        // Wraps the row's entries in the smallest script that has a settingsRule.
        const auto format = load("return {formats = {settingsRule = {args = {" + args + "}}}}");
        const QList<SettingRule> rules = format->settings_rules();
        QCOMPARE(rules.size(), count);
        const SettingRule &rule = rules.at(index);
        QCOMPARE(rule.key, key);
        QCOMPARE(rule.label, label);
        QCOMPARE(int(rule.type), type);
        QCOMPARE(rule.default_value.toString(), def);
        if (rule.type == SettingType::SLIDER)
            QCOMPARE(QStringLiteral("%1-%2").arg(*rule.min_value).arg(*rule.max_value), extra);
        if (rule.type == SettingType::SELECT)
            QCOMPARE(rule.options->join(QLatin1Char('|')), extra);
        // Before any set_config, get_config for the key returns the rule's default.
        QCOMPARE(format->get_config(key), rule.default_value);
    }

    void broken_scripts_still_make_a_named_format_data()
    {
        // Each row fails differently: a non-table result, no result, a runtime error, a syntax
        // error, an endless loop, a cyclic table and fields of the wrong type.
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("number") << QByteArray("return 42");
        QTest::newRow("nothing") << QByteArray("x = 1");
        QTest::newRow("raises") << QByteArray("error('broken format')");
        QTest::newRow("syntax") << QByteArray("return {");
        QTest::newRow("endless") << QByteArray("while true do end");
        QTest::newRow("cyclic") << QByteArray("local t = {} t.formats = t return t");
        QTest::newRow("formats not a table") << QByteArray("return {formats = 'x'}");
        QTest::newRow("rules not a table")
            << QByteArray("return {formats = {makeScriptRules = 3, settingsRule = {args = 'a'}}}");
    }

    void broken_scripts_still_make_a_named_format()
    {
        QFETCH(QByteArray, text);
        const auto format = load(text, QStringLiteral("my.format.lua"));
        // Only the last ".lua" is removed from the file name to form the fallback name and
        // description.
        QCOMPARE(format->name(), QStringLiteral("my.format"));
        QCOMPARE(format->description(), QStringLiteral("my.format"));
        QVERIFY(format->lua_rules().isEmpty());
        QVERIFY(format->generate_scripts(two_points()).isEmpty());
        // The runtime still runs scripts afterwards, even after the endless row was cut off by the
        // time limit.
        QCOMPARE(m_runtime->execute(QStringLiteral("return 'usable'")),
                 QVariant(QStringLiteral("usable")));
    }

    void maker_results_and_failures()
    {
        // Of the eight makeScriptRules entries, the doubleClick-only rule, the string and the
        // non-function maker are dropped, which leaves five makers and five results.
        const auto format = load(R"(return {
            name = 'Makers', description = 'd',
            formats = {
                settingsRule = {args = {{'预设相似度', 90, {10, 100}}, {'Count', 3}, {'Label A', 'v'}}},
                makeScriptRules = {
                    {maker = function() return 42 end},
                    {maker = function() return nil end},
                    {maker = function() error('maker broke', 0) end},
                    {doubleClick = function() end},
                    'not a rule',
                    {maker = 'not a function'},
                    {maker = function(p, set) return set['预设相似度'] .. '/' .. set.Count .. '/' ..
                        set['Label A'] .. '/' .. #p .. '/' .. p.x.x end},
                    {maker = function() while true do end end},
                },
            },
        })");
        QCOMPARE(format->name(), QStringLiteral("Makers"));
        QCOMPARE(format->description(), QStringLiteral("d"));
        // Having makers does not fill script_rules; it stays empty here.
        QVERIFY(format->script_rules().isEmpty());
        // The slider value "85.7" reaches the maker as 85, and the invalid count falls back to its
        // default of 3, giving "85/3/v/2/10".
        format->set_config(QStringLiteral("预设相似度"), QStringLiteral("85.7"));
        format->set_config(QStringLiteral("count"), QStringLiteral("not a number"));
        const QList<ScriptResult> results = format->generate_scripts(two_points());
        QCOMPARE(results.size(), 5);
        QCOMPARE(results[0].code, QStringLiteral("42"));
        // A maker returning nil gives an empty code string, not an error.
        QCOMPARE(results[1].code, QString());
        // error() with level 0 adds no position, so the code is exactly "Error: " plus the
        // message.
        QCOMPARE(results[2].code, QStringLiteral("Error: maker broke"));
        QCOMPARE(results[3].code, QStringLiteral("85/3/v/2/10"));
        // The endless maker is stopped by the time limit and reported with the same "Error: "
        // prefix.
        QVERIFY2(results[4].code.startsWith(QStringLiteral("Error: ")),
                 qPrintable(results[4].code));
        // Each result's index is its position among the kept makers, not in the original table.
        for (int i = 0; i < results.size(); ++i)
            QCOMPARE(results[i].index, i);
        // None of the kept rules has a double-click handler, so rule 0 reports it did nothing.
        QVERIFY(!format->on_rule_double_click(0, QString(), two_points()));
    }

    // A maker that sorts, shortens or edits its tables leaves the next rule's tables alone.
    void each_rule_gets_its_own_tables()
    {
        // The first maker removes a point, edits a point and a corner and changes a setting; the
        // second sorts the points; the third reads what is left.
        const auto format = load(R"(return {formats = {
            settingsRule = {args = {{'Count', 3}}},
            makeScriptRules = {
                {maker = function(p, set)
                    table.remove(p, 1) p[1].x = -1 p.x.x = 99 set.Count = 'changed'
                    return #p end},
                {maker = function(p, set)
                    table.sort(p, function(a, b) return a.x < b.x end) return 'sorted' end},
                {maker = function(p, set)
                    return #p .. '/' .. p[1].x .. '/' .. p[2].x .. '/' .. p.x.x .. '/' .. set.Count
                end},
            }}})");
        const QList<ScriptResult> results = format->generate_scripts(two_points());
        QCOMPARE(results.size(), 3);
        QCOMPARE(results[0].code, QStringLiteral("1"));
        // The third maker still sees two points in their written order (x 100 then 90), X at 10
        // and Count at 3, so neither the removal, the sort nor the edits carried over.
        QCOMPARE(results[2].code, QStringLiteral("2/100/90/10/3"));
    }

    // Only what the format contract reads is taken from the table, so a cycle or a large value
    // elsewhere in it does not matter; a broken settings entry costs only that entry.
    void only_the_contract_is_read()
    {
        // The table indexes itself through its metatable, carries a 17 MiB string, refers back to
        // itself through owner and menu, and has a settings entry that contains itself.
        const auto format = load(R"(
            local F = {}
            F.__index = F
            F.name = 'Cyclic'
            F.blob = string.rep('x', 17 * 1024 * 1024)
            local broken = {'Broken', 'a'}
            broken[3] = broken
            F.formats = {
                owner = F,
                settingsRule = {args = {broken, {'Ok', 1}}},
                makeScriptRules = {{maker = function(p) return 'ok ' .. #p end, menu = F}},
            }
            return setmetatable(F, F))");
        QCOMPARE(format->name(), QStringLiteral("Cyclic"));
        // The self-containing entry is dropped, and only "Ok" remains.
        QCOMPARE(format->settings_rules().size(), 1);
        QCOMPARE(format->settings_rules().at(0).label, QStringLiteral("Ok"));
        const QList<ScriptResult> results = format->generate_scripts(two_points());
        QCOMPARE(results.size(), 1);
        QCOMPARE(results[0].code, QStringLiteral("ok 2"));
    }

    // A format that cannot load says why in the log panel.
    void load_failures_reach_the_log()
    {
        QStringList lines;
        // Only Error-level lines are collected, and the handler is removed before the assertions
        // so later logging is not captured.
        set_app_log_handler([&](LogLevel level, const QString &text) {
            if (level == LogLevel::Error)
                lines.append(text);
        });
        const auto raises = load("error('broken format', 0)", QStringLiteral("raises.lua"));
        const auto number = load("return 42", QStringLiteral("number.lua"));
        set_app_log_handler({});
        QCOMPARE(raises->name(), QStringLiteral("raises"));
        // One error line per failing file, each naming the file and the reason; for the non-table
        // result the reason mentions "number".
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].contains(QStringLiteral("raises.lua")) &&
                     lines[0].contains(QStringLiteral("broken format")),
                 qPrintable(lines[0]));
        QVERIFY2(lines[1].contains(QStringLiteral("number.lua")) &&
                     lines[1].contains(QStringLiteral("number")),
                 qPrintable(lines[1]));
    }

    // A script that breaks the global table stops neither discovery nor the program: what
    // cannot be loaded after it is logged and skipped.
    void discovery_survives_a_broken_global_table_data()
    {
        // The __index handler on _G either raises for every missing global or never returns.
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("raises") << QByteArray("function(_, k) error('undefined global ' .. k) end");
        QTest::newRow("never answers") << QByteArray("function() while true do end end");
    }
    void discovery_survives_a_broken_global_table()
    {
        QFETCH(QByteArray, index);
        QTemporaryDir scripts;
        // A runtime of its own, so the broken global table cannot affect the shared runtime used
        // by the other tests.
        LuaScriptRuntime runtime(scripts.path());
        runtime.set_time_limit_ms(200);
        const QString dir = m_dir->path() + QStringLiteral("/formats");
        // a.lua removes dofile and breaks _G, then still returns a valid table, so "A" loads while
        // b.lua, loaded after it, fails.
        write("a.lua",
              "dofile = nil setmetatable(_G, {__index = " + index + "}) return {name = 'A'}", dir);
        write("b.lua", "return {name = 'B'}", dir);
        // The failure warning for b.lua is declared as expected; a declared message that never
        // appears fails the test.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[load_lua_formats\\] 加载失败 .*b\\.lua")));
        QStringList lines;
        set_app_log_handler([&](LogLevel, const QString &text) { lines.append(text); });
        FormatManager manager;
        manager.discover([&] { return lua_format_discovery::discover(dir, runtime); });
        set_app_log_handler({});
        QCOMPARE(manager.get_names(), QStringList{QStringLiteral("A")});
        // Exactly one log line, naming b.lua.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("b.lua")), qPrintable(lines[0]));
    }

    void single_point_text()
    {
        const PosList none;
        const PosColor p = PosColor::from_xy_rgb(5, 12, 0x0A0B0C);
        // With no rule, the point is shown as x and y right-aligned to width 4, then 0x and six
        // uppercase hex digits.
        QCOMPARE(load("return {}")->format_single(p, none), QStringLiteral("   5,   12, 0x0A0B0C"));
        // A rule that raises falls back to the same default text.
        QCOMPARE(load("return {formats = {singlePosFormatRule = function() error('x') end}}")
                     ->format_single(p, none),
                 QStringLiteral("   5,   12, 0x0A0B0C"));
        // The "Sep Char" setting is read through its key sep_char; the rule receives the point,
        // the A, S, X and C corners, and the config.
        const auto custom = load(R"(return {formats = {
            settingsRule = {args = {{'Sep Char', ':'}}},
            singlePosFormatRule = function(p, a, s, x, c, cfg)
                return p.x .. cfg.sep_char .. p.y .. cfg.sep_char .. p.c .. '|' .. x.x .. ',' .. c.y
            end}})");
        PosList corners;
        corners.x = {3, 4};
        corners.c = {7, 9};
        // p.c arrives as a number: 0x0A0B0C is 10*65536 + 11*256 + 12 = 658188.
        QCOMPARE(custom->format_single(p, corners), QStringLiteral("5:12:658188|3,9"));
        // A rule returning nil gives an empty string, not the default text.
        QCOMPARE(load("return {formats = {singlePosFormatRule = function() return nil end}}")
                     ->format_single(p, none),
                 QString());
        // A table result is turned into text through its __tostring metamethod.
        QCOMPARE(load("return {formats = {singlePosFormatRule = function() return setmetatable({}, "
                      "{__tostring = function() return 'shown' end}) end}}")
                     ->format_single(p, none),
                 QStringLiteral("shown"));
    }

    void discovery_registers_in_name_order()
    {
        // Files are written out of order, but loading follows file names: a gives First, b gives
        // Second, c replaces First in place, d's empty name is dropped, and the .txt file and the
        // folder named folder.lua are ignored.
        const QString dir = m_dir->path() + QStringLiteral("/formats");
        write("b.lua", "return {name = 'Second'}", dir);
        write("a.lua", "return {name = 'First'}", dir);
        write("c.lua", "return {name = 'First', description = 'replacement'}", dir);
        write("d.lua", "return {name = ''}", dir);
        write("notes.txt", "return {name = 'Not a script'}", dir);
        QDir().mkpath(dir + QStringLiteral("/folder.lua"));
        FormatManager manager;
        manager.discover([&] { return lua_format_discovery::discover(dir, *m_runtime); });
        QCOMPARE(manager.get_names(), (QStringList{"First", "Second"}));
        QCOMPARE(manager.get(QStringLiteral("First"))->description(),
                 QStringLiteral("replacement"));
        // The first registered format becomes current.
        QCOMPARE(manager.current()->name(), QStringLiteral("First"));
    }

    // With no formats folder, the manager keeps its two built-in formats, and the first one is
    // current.
    void missing_folder_falls_back_to_the_builtins()
    {
        FormatManager manager;
        manager.discover(
            [&] { return lua_format_discovery::discover(m_dir->path() + "/none", *m_runtime); });
        QCOMPARE(manager.get_names(), (QStringList{"X, Y, Color", "VYK-Bin-Dict"}));
        QCOMPARE(manager.current()->name(), QStringLiteral("X, Y, Color"));
    }

    // The user's folder after the shipped one. Files are given as name → content; the content
    // "<dir>" makes a folder, "<fifo>" a named pipe, "<unreadable>" a script nobody may read.
    void user_folder_data()
    {
        // A "<missing>" key means the user folder is not created at all; its value is unused.
        QTest::addColumn<QVariantMap>("files");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("descriptions");
        QTest::addColumn<QStringList>("skipped");

        const QStringList shipped_only{"Alpha", "Beta"};
        const QStringList shipped_descriptions{"shipped a", "shipped b"};
        QTest::newRow("missing") << QVariantMap{{"<missing>", ""}} << shipped_only
                                 << shipped_descriptions << QStringList();
        QTest::newRow("empty") << QVariantMap() << shipped_only << shipped_descriptions
                               << QStringList();
        QTest::newRow("non-Lua files") << QVariantMap{{"notes.txt", "return {name = 'Notes'}"},
                                                      {"c.lua.bak", "return {name = 'Backup'}"},
                                                      {"folder.lua", "<dir>"}}
                                       << shipped_only << shipped_descriptions << QStringList();
        // Each broken user script is skipped with a warning naming it, and the shipped formats are
        // kept.
        QTest::newRow("broken scripts")
            << QVariantMap{{"syntax.lua", "return {"},
                           {"raises.lua", "error('user format broke')"},
                           {"number.lua", "return 42"},
                           {"endless.lua", "while true do end"},
                           {"silent.lua", "error()"}}
            << shipped_only << shipped_descriptions
            << QStringList{"endless.lua", "number.lua", "raises.lua", "silent.lua", "syntax.lua"};
        // User scripts go after the shipped ones in their own file-name order: 0.lua before c.lua,
        // even though "0" sorts before the shipped "a".
        QTest::newRow("added after the shipped ones")
            << QVariantMap{{"0.lua", "return {name = 'Zero', description = 'mine'}"},
                           {"c.lua", "return {name = 'Gamma', description = 'mine too'}"}}
            << QStringList{"Alpha", "Beta", "Zero", "Gamma"}
            << QStringList{"shipped a", "shipped b", "mine", "mine too"} << QStringList();
        // A working user a.lua takes the shipped a.lua's position, and the shipped script never
        // runs.
        QTest::newRow("same file name replaces in place")
            << QVariantMap{{"a.lua", "return {name = 'Mine', description = 'user a'}"}}
            << QStringList{"Mine", "Beta"} << QStringList{"user a", "shipped b"} << QStringList();
        // A broken user script with a shipped file name is skipped, and the shipped format stays.
        QTest::newRow("broken same file name keeps the shipped one")
            << QVariantMap{{"a.lua", "return {"}} << shipped_only << shipped_descriptions
            << QStringList{"a.lua"};
        // A user script under a different file name but with a shipped format name replaces that
        // format in its position.
        QTest::newRow("same format name replaces in place")
            << QVariantMap{{"z.lua", "return {name = 'Alpha', description = 'user z'}"}}
            << shipped_only << QStringList{"user z", "shipped b"} << QStringList();
#ifdef Q_OS_UNIX
        // A named pipe is passed over without a warning, since no skip is expected for it.
        QTest::newRow("named pipe") << QVariantMap{{"pipe.lua", "<fifo>"}} << shipped_only
                                    << shipped_descriptions << QStringList();
        // The root user can read files despite their permissions, so the row is added only for
        // other users.
        if (::geteuid() != 0) {
            // The unreadable script is skipped with a warning, the next one still loads, and
            // Delta's description falls back to its name.
            QTest::newRow("unreadable script")
                << QVariantMap{{"c.lua", "<unreadable>"}, {"d.lua", "return {name = 'Delta'}"}}
                << QStringList{"Alpha", "Beta", "Delta"}
                << QStringList{"shipped a", "shipped b", "Delta"} << QStringList{"c.lua"};
        }
#endif
    }

    void user_folder()
    {
        QFETCH(QVariantMap, files);
        QFETCH(QStringList, names);
        QFETCH(QStringList, descriptions);
        QFETCH(QStringList, skipped);
        const QString shipped = m_dir->path() + QStringLiteral("/shipped");
        write("a.lua", "shipped_a_ran = true return {name = 'Alpha', description = 'shipped a'}",
              shipped);
        write("b.lua", "return {name = 'Beta', description = 'shipped b'}", shipped);
        const QString user = m_dir->path() + QStringLiteral("/user");
        if (!files.contains(QStringLiteral("<missing>")))
            QDir().mkpath(user);
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = user + QLatin1Char('/') + it.key();
            const QByteArray content = it.value().toByteArray();
            // The placeholder only marks the folder as missing and has no file to write.
            if (it.key() == QLatin1String("<missing>"))
                continue;
            if (content == "<dir>") {
                QDir().mkpath(path);
            } else if (content == "<fifo>") {
#ifdef Q_OS_UNIX
                QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
#endif
            } else if (content == "<unreadable>") {
                write(it.key(), "return {name = 'Unreadable'}", user);
                // Leaving only the owner's write permission makes opening the script for reading
                // fail.
                QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
            } else {
                write(it.key(), content, user);
            }
        }
        // Each expected skip warning must appear, or the test fails.
        for (const QString &name : skipped)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("跳过用户格式 .*/user/") +
                                                    QRegularExpression::escape(name)));
        // Resets the marker global, since the shared runtime keeps globals from earlier rows.
        m_runtime->execute(QStringLiteral("shipped_a_ran = nil"));

        FormatManager manager;
        manager.discover([&] { return lua_format_discovery::discover(shipped, user, *m_runtime); });
        QCOMPARE(manager.get_names(), names);
        QStringList found;
        for (const auto &format : manager.get_all())
            found << format->description();
        QCOMPARE(found, descriptions);
        // A shipped script shadowed by a working user script of its file name never runs.
        const bool shadowed = names.first() != QLatin1String("Alpha");
        QCOMPARE(m_runtime->execute(QStringLiteral("return shipped_a_ran == true")),
                 QVariant(!shadowed));
        QCOMPARE(m_runtime->execute(QStringLiteral("return 'usable'")),
                 QVariant(QStringLiteral("usable")));
    }

    // A user folder given as the shipped folder plus "/." is treated as the same folder, so a.lua
    // is loaded only once.
    void user_folder_that_is_the_shipped_one_loads_once()
    {
        const QString dir = m_dir->path() + QStringLiteral("/formats");
        write("a.lua", "return {name = 'Only'}", dir);
        const QList<FormatManager::FormatPtr> found =
            lua_format_discovery::discover(dir, dir + QStringLiteral("/."), *m_runtime);
        QCOMPARE(found.size(), 1);
    }

    void shipped_formats_are_discovered()
    {
        FormatManager manager;
        manager.discover([&] {
            return lua_format_discovery::discover(m_runtime->scripts_dir() +
                                                      QStringLiteral("/colorpicker/customformats"),
                                                  *m_runtime);
        });
        // The four shipped scripts register in file order, and the first one is current.
        QCOMPARE(manager.get_names(), (QStringList{"X, Y, Color", "VYK-Bin-Dict",
                                                   "多点找色 (逐点色偏)", "点位数据导出"}));
        QCOMPARE(manager.current()->name(), QStringLiteral("X, Y, Color"));
        // Even the default format comes from a shipped script, not from a built-in class.
        QVERIFY(dynamic_cast<LuaCustomFormat *>(manager.current().get()));
    }

    void per_point_offsets()
    {
        LuaCustomFormat format(
            m_runtime->scripts_dir() +
                QStringLiteral("/colorpicker/customformats/03_multi_point_offsets.lua"),
            *m_runtime);
        PosList points = two_points();
        points.append(PosColor::from_xy_rgb(95, 210, 0x0000FF));
        // The first point takes 0x050505 and every later point takes the last listed offset,
        // 202020, which is accepted without a 0x prefix.
        format.set_config(QStringLiteral("逐点色偏"), QStringLiteral("0x050505, 202020"));
        QList<ScriptResult> results = format.generate_scripts(points);
        QCOMPARE(results.size(), 2);
        // Offsets are relative to the first point: (90-100, 250-200) = (-10, 50) and (95-100,
        // 210-200) = (-5, 10), followed by the similarity 90 and the X/C region 10, 20, 300, 400.
        QCOMPARE(results[0].code, QStringLiteral("x, y = screen.find_color({\n"
                                                 "\t{   0,    0, {0xFF0000, 0x050505}},\n"
                                                 "\t{ -10,   50, {0x00FF00, 0x202020}},\n"
                                                 "\t{  -5,   10, {0x0000FF, 0x202020}},\n"
                                                 "}, 90, 10, 20, 300, 400)"));
        // The second result uses absolute coordinates, starting at (100, 200).
        QVERIFY(results[1].code.startsWith(QStringLiteral("if screen.is_colors({\n\t{ 100,  200, "
                                                          "{0xFF0000, 0x050505}},")));
        // An empty offsets setting gives 0x101010 to each point, and turning off the X/C region
        // leaves only the similarity after the list.
        format.set_config(QStringLiteral("逐点色偏"), QString());
        format.set_config(QStringLiteral("使用_x-c_区域"), false);
        results = format.generate_scripts(points);
        QVERIFY2(results[0].code.endsWith(QStringLiteral("{0x0000FF, 0x101010}},\n}, 90)")),
                 qPrintable(results[0].code));
        // An offset that is not hex turns the first result into an error.
        format.set_config(QStringLiteral("逐点色偏"), QStringLiteral("12, nothex"));
        QVERIFY(format.generate_scripts(points)[0].code.startsWith(QStringLiteral("Error: ")));
    }

    void point_export()
    {
        LuaCustomFormat format(
            m_runtime->scripts_dir() +
                QStringLiteral("/colorpicker/customformats/04_points_export.lua"),
            *m_runtime);
        const QList<ScriptResult> results = format.generate_scripts(two_points());
        QCOMPARE(results.size(), 2);
        QJsonParseError error;
        // The first result is JSON holding the points and the corner regions.
        const QJsonDocument doc = QJsonDocument::fromJson(results[0].code.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(results[0].code));
        const QJsonArray pts = doc.object().value("points").toArray();
        QCOMPARE(pts.size(), 2);
        QCOMPARE(pts[1].toObject().value("y").toInt(), 250);
        QCOMPARE(pts[1].toObject().value("color").toString(), QStringLiteral("0x00FF00"));
        // The components come from the colour: 0xFF0000 gives r 255.
        QCOMPARE(pts[0].toObject().value("r").toInt(), 255);
        // regions.c.y is 400, taken from the C corner in two_points.
        QCOMPARE(doc.object().value("regions").toObject().value("c").toObject().value("y").toInt(),
                 400);
        // The second result is CSV with a header, 1-based indices and commas.
        QCOMPARE(results[1].code,
                 QStringLiteral("index,x,y,color,r,g,b\n1,100,200,0xFF0000,255,0,0\n"
                                "2,90,250,0x00FF00,0,255,0"));
        format.set_config(QStringLiteral("csv_分隔符"), QStringLiteral("制表符"));
        format.set_config(QStringLiteral("csv_表头"), false);
        format.set_config(QStringLiteral("包含区域"), false);
        // With no points, the JSON has an empty points array and, with regions turned off, no
        // regions key, while the CSV is empty.
        const QList<ScriptResult> plain = format.generate_scripts(PosList());
        QVERIFY(QJsonDocument::fromJson(plain[0].code.toUtf8())
                    .object()
                    .value("points")
                    .toArray()
                    .isEmpty());
        QVERIFY(!plain[0].code.contains(QStringLiteral("regions")));
        QCOMPARE(plain[1].code, QString());
        // Without a header, the first CSV line is the first point, separated by tabs.
        QCOMPARE(format.generate_scripts(two_points())[1].code.section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("1\t100\t200\t0xFF0000\t255\t0\t0"));
    }
};

// The moc include is needed because Q_OBJECT sits in this .cpp file.
QTEST_GUILESS_MAIN(TestLuaCustomFormat)
#include "test_lua_custom_format.moc"
