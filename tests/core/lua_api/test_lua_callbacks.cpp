/*
 * Drives LuaCallbackManager and the shipped support scripts through LuaApiEnv, which pairs a Lua
 * runtime with a fake picker whose registers, clipboard and log the tests read afterwards. Most
 * callback tests write a throwaway scripts folder holding just the callbacks file and build a
 * fresh environment on it, so the manager loads that file during construction. They then call a
 * callback by name, or fire one of the typed dispatchers, and read back what the Lua side
 * recorded. Later tests run Lua snippets against the default shipped scripts to check serpent
 * serialisation, argth argument errors, the virtual key tables, Keymap and TR.
 */
#include "lua_api_env.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A scripts folder holding only the given callbacks file.
std::unique_ptr<QTemporaryDir> scripts_with_callbacks(const QByteArray &source)
{
    // The directory is handed back through unique_ptr so it, and everything written into it, lives
    // exactly as long as the caller holds it; QTemporaryDir deletes the tree on destruction.
    auto dir = std::make_unique<QTemporaryDir>();
    // QFile::open creates no missing directories, so the folder is made before the callbacks file
    // is opened.
    QDir().mkpath(dir->filePath(QStringLiteral("colorpicker/init")));
    QFile file(dir->filePath(QString::fromLatin1(LuaCallbackManager::CALLBACKS_FILE)));
    // If the open fails the folder is still returned with no callbacks file, which then looks to
    // the manager like the no-file case.
    if (file.open(QIODevice::WriteOnly))
        file.write(source);
    return dir;
}

// Replaces each of the six dispatcher callbacks with a recorder that stores "name(arg,...)" in the
// global last_call, stringifying every argument, and returns the name and argument count;
// on_color_label_click(3) leaves "onColorLabelClick(3)". The number field and the integer-keyed
// function are non-callbacks, which is why dispatchers expects exactly six names.
const QByteArray RECORDING_CALLBACKS = R"lua(
local cb = package["9cove"].callbacks
for _, name in ipairs({"onColorLabelClick", "onColorLabelDoubleClick", "onClearButtonClick",
                       "onMakeScriptsButtonClick", "onASXCButtonClick", "onTextFieldDoubleClick"}) do
    cb[name] = function(...)
        local args = {...}
        for i = 1, select("#", ...) do args[i] = tostring(args[i]) end
        last_call = name .. "(" .. table.concat(args, ",") .. ")"
        return name, select("#", ...)
    end
end
cb.notAFunction = 42
cb[1] = function() end
)lua";

} // namespace

class TestLuaCallbacks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void without_file_nothing_is_registered()
    {
        QTemporaryDir empty;
        LuaApiEnv env(empty.path());
        // A missing callbacks file still counts as loaded; only the table is empty, so lookups are
        // false and calls give an invalid QVariant instead of failing.
        QVERIFY(env.callbacks.is_loaded());
        QVERIFY(!env.callbacks.has_callback(QStringLiteral("onColorLabelClick")));
        QVERIFY(!env.callbacks.call(QStringLiteral("onColorLabelClick"), {1}).isValid());
        // The support scripts are missing too; the API still works.
        QVariantList results;
        // The three results show TR passing plain text through, serpent staying nil without its
        // script, and the callbacks table existing even though no script created it.
        QVERIFY(env.run(
            QStringLiteral("return TR('x'), serpent == nil, type(package['9cove'].callbacks)"),
            &results));
        QCOMPARE(results, (QVariantList{QStringLiteral("x"), true, QStringLiteral("table")}));
    }

    void broken_file_warns_once()
    {
        // The valid assignment before the syntax error must not survive: a chunk that fails to
        // compile runs none of its lines, so names() stays empty.
        const auto dir = scripts_with_callbacks(
            "package['9cove'].callbacks.onClearButtonClick = function() end\n"
            "this is not lua");
        // The expectation has to be armed before the environment exists, because loading, and its
        // warning, happen inside the LuaApiEnv constructor.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^加载回调失败: .*")));
        LuaApiEnv env(dir->path());
        QVERIFY(env.callbacks.names().isEmpty());
        // From here any further load-failure warning fails the test, so reloading the same broken
        // folder must stay silent while still registering nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("加载回调失败")));
        env.callbacks.load_callbacks(env.runtime->lua(), dir->path());
        QVERIFY(env.callbacks.names().isEmpty());
    }

    void failing_callback_logs_and_gives_nothing()
    {
        // The three callbacks cover the result shapes call() converts: a raised error, one return
        // value and two return values.
        const auto dir =
            scripts_with_callbacks("local cb = package['9cove'].callbacks\n"
                                   "cb.onClearButtonClick = function(i) error('boom ' .. i) end\n"
                                   "cb.onColorLabelClick = function(i) return i * 2, 'two' end\n"
                                   "cb.onTextFieldDoubleClick = function(i) return i + 1 end\n");
        LuaApiEnv env(dir->path());
        QCOMPARE(env.callbacks.names().size(), 3);
        // The warning carries the callback name and the Lua error text; 'boom ' .. 4 puts the
        // argument into the message so the pattern can match it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^调用 onClearButtonClick 失败: .*boom 4")));
        // A raising callback gives an invalid QVariant rather than propagating the error to the
        // host.
        QVERIFY(!env.callbacks.call(QStringLiteral("onClearButtonClick"), {4}).isValid());
        // A single return value comes back as a plain value: 4 + 1 gives 5.
        QCOMPARE(env.callbacks.call(QStringLiteral("onTextFieldDoubleClick"), {4}).toInt(), 5);
        // Several return values come back as a list: 4 * 2 gives 8, followed by 'two'.
        QCOMPARE(env.callbacks.call(QStringLiteral("onColorLabelClick"), {4}).toList(),
                 (QVariantList{8, QStringLiteral("two")}));
        // An unknown name also gives an invalid QVariant, and call() accepts no argument list at
        // all.
        QVERIFY(!env.callbacks.call(QStringLiteral("onMissing")).isValid());
    }

    void dispatchers_data()
    {
        // which selects the dispatcher in the switch below; expected is the last_call text the
        // recorder should leave behind.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        QTest::newRow("label click") << 0 << "onColorLabelClick(3)";
        QTest::newRow("label double click") << 1 << "onColorLabelDoubleClick(10)";
        QTest::newRow("clear button") << 2 << "onClearButtonClick(0)";
        QTest::newRow("make scripts") << 3 << "onMakeScriptsButtonClick()";
        // The corner argument is a string, so the recorder shows it as X with no quotes.
        QTest::newRow("corner button") << 4 << "onASXCButtonClick(X)";
        QTest::newRow("text field") << 5 << "onTextFieldDoubleClick(9)";
    }
    void dispatchers()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        const auto dir = scripts_with_callbacks(RECORDING_CALLBACKS);
        LuaApiEnv env(dir->path());
        // Six names confirm that the two non-function entries of RECORDING_CALLBACKS were left
        // out.
        QCOMPARE(env.callbacks.names().size(), 6);
        LuaCallbackManager &m = env.callbacks;
        switch (which) {
        case 0:
            m.on_color_label_click(3);
            break;
        case 1:
            m.on_color_label_double_click(10);
            break;
        case 2:
            m.on_clear_button_click(0);
            break;
        case 3:
            m.on_make_scripts_button_click();
            break;
        case 4:
            m.on_asxc_button_click(QStringLiteral("X"));
            break;
        default:
            m.on_text_field_double_click(9);
            break;
        }
        QVariantList results;
        // last_call is a plain Lua global set by the recorder, so reading it after the dispatcher
        // returns shows which callback ran and with which arguments.
        QVERIFY(env.run(QStringLiteral("return last_call"), &results));
        QCOMPARE(results.value(0).toString(), expected);
    }

    void mouse_clicks_use_globals()
    {
        QTemporaryDir empty;
        LuaApiEnv env(empty.path());
        // With no scripts the clicks fall back to the Lua globals; the fake starts with registers
        // 0 and 1 valid, so a left click picks into register 2, raising the count to 3 with x
        // taken from the fake cursor at 3.
        env.callbacks.on_mouse_clicked(QStringLiteral("left"), 0, 0);
        QCOMPARE(env.fake.registers.get_valid_count(), 3);
        QCOMPARE(env.fake.registers.get_register(2)->x, 3);
        // A middle click is bound to nothing and leaves the count alone.
        env.callbacks.on_mouse_clicked(QStringLiteral("middle"), 0, 0);
        QCOMPARE(env.fake.registers.get_valid_count(), 3);
        // Each right click clears the last pick, so two of them drop the count from 3 to 1.
        env.callbacks.on_mouse_clicked(QStringLiteral("right"), 0, 0);
        env.callbacks.on_mouse_clicked(QStringLiteral("right"), 0, 0);
        QCOMPARE(env.fake.registers.get_valid_count(), 1);
        // Replacing the globals with nil and a number shows the handler looks them up by name at
        // click time and skips anything that is not a function; the count stays at 1.
        QVERIFY(env.run(QStringLiteral("pickToNextColorRegister = nil clearLastPick = 5")));
        env.callbacks.on_mouse_clicked(QStringLiteral("left"), 0, 0);
        env.callbacks.on_mouse_clicked(QStringLiteral("right"), 0, 0);
        QCOMPARE(env.fake.registers.get_valid_count(), 1);
    }

    // A "strict" global table that raises (or never answers) for a missing global must not
    // reach the host unprotected: the click is logged as failed and the program goes on.
    void guarded_global_table_data()
    {
        // One __index body raises and the other never returns; only the runtime time limit set in
        // the test stops the second.
        QTest::addColumn<QByteArray>("index");
        QTest::newRow("raises") << QByteArray("function(_, k) error('undefined global ' .. k) end");
        QTest::newRow("never answers") << QByteArray("function() while true do end end");
    }
    void guarded_global_table()
    {
        QFETCH(QByteArray, index);
        // pickToNextColorRegister is set to nil before the metatable goes on, so the left click's
        // lookup of it reaches __index, while clearLastPick still exists and never touches the
        // metatable.
        const auto dir = scripts_with_callbacks(
            "package['9cove'].callbacks.onClearButtonClick = function() return 'ok' end\n"
            "pickToNextColorRegister = nil\n"
            "setmetatable(_G, {__index = " +
            index + ", __newindex = function(_, k) error('new global ' .. k) end})\n");
        LuaApiEnv env(dir->path());
        // 200 ms bounds the endless __index loop; without a limit the never-answers row would
        // hang.
        env.runtime->set_time_limit_ms(200);
        QCOMPARE(env.callbacks.names().size(), 1);
        // Both rows must produce exactly this warning for the failed left click.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral("^调用 pickToNextColorRegister 失败")));
        env.callbacks.on_mouse_clicked(QStringLiteral("left"), 0, 0);
        // The failed left click picks nothing, so the two valid registers stay at 2; the right
        // click after it still clears one, leaving 1.
        QCOMPARE(env.fake.registers.get_valid_count(), 2);
        env.callbacks.on_mouse_clicked(QStringLiteral("right"), 0, 0);
        QCOMPARE(env.fake.registers.get_valid_count(), 1);
        // Named callbacks still work after the failed click, so the runtime remains usable.
        QCOMPARE(env.callbacks.call(QStringLiteral("onClearButtonClick")).toString(),
                 QStringLiteral("ok"));
    }

    // The shipped callbacks copy what a click points at.
    void shipped_callbacks()
    {
        // The default environment loads the shipped scripts, so all six dispatcher callbacks must
        // be present.
        LuaApiEnv env;
        for (const char *name :
             {"onColorLabelClick", "onColorLabelDoubleClick", "onClearButtonClick",
              "onMakeScriptsButtonClick", "onASXCButtonClick", "onTextFieldDoubleClick"})
            QVERIFY2(env.callbacks.has_callback(QString::fromLatin1(name)), name);
        env.callbacks.on_color_label_click(0);
        // Register 0 of the fake holds colour 0x010102, and a label click copies it as a hex
        // string.
        QCOMPARE(env.fake.clipboard, QStringLiteral("0x010102"));
        env.callbacks.on_color_label_double_click(1);
        // A double click copies "x, y, colour" for register 1, here 2, 2 and 0x020204.
        QCOMPARE(env.fake.clipboard, QStringLiteral("2, 2, 0x020204"));
        env.fake.clipboard.clear();
        env.callbacks.on_color_label_click(7);
        // Register 7 is empty in the fake, so the click copies nothing and the cleared clipboard
        // stays empty.
        QCOMPARE(env.fake.clipboard, QString());
        env.fake.regions.set_point_a(10, 20);
        env.fake.regions.set_point_s(30, 40);
        // The picker copies the corner itself; the callback only logs the rectangle beside it.
        env.fake.clipboard = QStringLiteral("30, 40");
        env.callbacks.on_asxc_button_click(QStringLiteral("S"));
        QCOMPARE(env.fake.clipboard, QStringLiteral("30, 40"));
        QCOMPARE(env.fake.logs.last().second, QStringLiteral("A-S 矩形: 10, 20, 30, 40"));
        const qsizetype logged = env.fake.logs.size();
        // Q is not a corner letter, so nothing is logged; comparing log sizes catches any extra
        // entry.
        env.callbacks.on_asxc_button_click(QStringLiteral("Q"));
        QCOMPARE(env.fake.logs.size(), logged);
        // The make-scripts callback logs a line; the test only requires it to mention 2.
        env.callbacks.on_make_scripts_button_click();
        QVERIFY(env.fake.logs.last().second.contains(QLatin1String("2")));
        // A guarded callback that fails reports to the log panel instead of raising.
        QVERIFY(!env.callbacks.call(QStringLiteral("onColorLabelClick"), {QStringLiteral("x")})
                     .isValid());
        QCOMPARE(env.fake.logs.last().first, LogLevel::Error);
        QVERIFY(env.fake.logs.last().second.startsWith(QLatin1String("onColorLabelClick: ")));
    }

    void serpent_round_trip_data()
    {
        QTest::addColumn<QString>("build"); // Lua code leaving the value in `v`
        QTest::addColumn<QString>("check"); // Lua expression over `v` (original) and `c` (copy)
        // Each row builds a value and an expression comparing copy c with original v; the cycle,
        // shared and table-key rows need serpent to keep table identity, not just contents.
        QTest::newRow("nested")
            << "v = {1, 'two', {x = 3, [4] = false}, name = 'n'}"
            << "c[1] == 1 and c[2] == 'two' and c[3].x == 3 and c[3][4] == false and c.name == 'n'";
        QTest::newRow("code-like strings")
            << "v = {'f(x)', 'a:b', 'while true do end', ['for'] = 'function() end', ['x(]]'] = 1}"
            << "c[1] == v[1] and c[2] == v[2] and c[3] == v[3] and c['for'] == v['for'] and "
               "c['x(]]'] == 1";
        // The doubled backslashes in the C++ literal reach Lua as escapes, so v holds a newline, a
        // double quote, a backslash and the bytes 0, 1 and 255.
        QTest::newRow("awkward strings")
            << "v = {'a\\nb', 'q\"\\\\', '\\0\\1\\255', ['end'] = 'kw', ['a b'] = 1}"
            << "c[1] == v[1] and c[2] == v[2] and c[3] == v[3] and c['end'] == 'kw' and c['a b'] "
               "== 1";
        // Infinities, 2^53 and a tiny 1e-300 cover special and extreme values that must survive
        // text formatting and reloading.
        QTest::newRow("numbers") << "v = {0.1, -7, 1/0, -1/0, 2^53, 1e-300}"
                                 << "c[1] == 0.1 and c[2] == -7 and c[3] == 1/0 and c[4] == -1/0 "
                                    "and c[5] == 2^53 and c[6] == 1e-300";
        QTest::newRow("cycle") << "v = {a = {}} v.a.up = v v.self = v"
                               << "c.self == c and c.a.up == c";
        QTest::newRow("shared") << "local s = {7} v = {s, s, k = s}"
                                << "c[1] == c[2] and c.k == c[1] and c[1][1] == 7";
        QTest::newRow("table key")
            << "v = {[{1}] = 'tk'}"
            << "(function() for k, val in pairs(c) do return k[1] == 1 and val == 'tk' end end)()";
        // A non-table value must round-trip as well.
        QTest::newRow("scalar") << "v = 'just text'"
                                << "c == 'just text'";
    }
    void serpent_round_trip()
    {
        QFETCH(QString, build);
        QFETCH(QString, check);
        LuaApiEnv env;
        QString error;
        QVariantList results;
        // Three serpent forms are checked: dump must reload into an equal copy, line must be a
        // single line that reloads, and block must reload; the script then reports whether the
        // serpent global is the loaded module.
        QVERIFY2(
            env.run(build + QStringLiteral("\nlocal ok, c = serpent.load(serpent.dump(v))\n"
                                           "assert(ok, c)\n"
                                           "assert(%1, 'dump copy differs')\n"
                                           "local text = serpent.line(v)\n"
                                           "assert(not text:find('\\n'))\n"
                                           "local ok2 = serpent.load(text)\n"
                                           "assert(ok2, 'line output does not load')\n"
                                           "assert(serpent.load(serpent.block(v)))\n"
                                           "return package.loaded['scripts.serpent'] == serpent")
                                .arg(check),
                    &results, &error),
            qPrintable(error));
        // true means the serpent global and package.loaded['scripts.serpent'] are the same table.
        QCOMPARE(results.value(0).toBool(), true);
    }

    void serpent_load_is_contained_data()
    {
        // Each row is text serpent.load must refuse with false and a string message: a global
        // call, a loop, a method call, a function literal, broken syntax, a bytecode header and a
        // non-string argument.
        QTest::addColumn<QString>("text");
        QTest::newRow("globals") << "os.exit(1)";
        QTest::newRow("endless loop") << "while true do end";
        QTest::newRow("method call") << "('x'):rep(9)";
        QTest::newRow("function") << "{f = function() end}";
        QTest::newRow("syntax") << "{1, 2";
        // The C++ string holds backslash-27, which Lua reads inside quotes as the escape byte that
        // starts precompiled chunks.
        QTest::newRow("bytecode") << "\\27Lua";
        QTest::newRow("not a string") << "<table>";
    }
    void serpent_load_is_contained()
    {
        QFETCH(QString, text);
        LuaApiEnv env;
        QVariantList results;
        QString error;
        // The "<table>" row is a sentinel that passes an empty table; other rows are wrapped in
        // double quotes, so their text must contain none.
        const QString arg = text == QLatin1String("<table>") ? QStringLiteral("{}")
                                                             : QStringLiteral("\"%1\"").arg(text);
        QVERIFY2(
            env.run(
                QStringLiteral("local ok, err = serpent.load(%1) return ok, type(err)").arg(arg),
                &results, &error),
            qPrintable(error));
        // false with a string error means the text was rejected without raising out of load.
        QCOMPARE(results, (QVariantList{false, QStringLiteral("string")}));
    }

    void argth_errors_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("message"); // expected part of the error; "" means no error
        // A.int takes the value, the argument position and the function name; 3 passes, 1.5 fails
        // as a fraction and nil is reported as "no value".
        QTest::newRow("int ok") << "A.int(3, 1, 'f')"
                                << "";
        QTest::newRow("int fraction") << "A.int(1.5, 2, 'f')"
                                      << "bad argument #2 to 'f' (integer expected, got number)";
        QTest::newRow("int missing")
            << "A.int(nil, 1, 'move')"
            << "bad argument #1 to 'move' (integer expected, got no value)";
        // check accepts a |-separated list of type names and reports the whole list when none
        // matches.
        QTest::newRow("check union") << "A.check('s', 'number|string', 1, 'f')"
                                     << "";
        QTest::newRow("check wrong") << "A.check(true, 'number|string', 3, 'g')"
                                     << "#3 to 'g' (number|string expected, got boolean)";
        // opt returns the default for nil, here 5, and still type-checks anything else.
        QTest::newRow("opt nil") << "assert(A.opt(nil, 5, 'number', 1, 'f') == 5)"
                                 << "";
        QTest::newRow("opt wrong") << "A.opt('x', 5, 'number', 1, 'f')"
                                   << "number or nil expected, got string";
        // range, oneof and fields put the bad value, the allowed set or the failing field name
        // into their messages.
        QTest::newRow("range") << "A.range(11, 0, 10, 1, 'f')"
                               << "value 11 out of range 0..10";
        QTest::newRow("oneof") << "A.oneof('Q', {'A', 'S'}, 1, 'f')"
                               << "one of A, S expected, got Q";
        QTest::newRow("fields")
            << "A.fields({x = 1, y = 'a'}, {x = 'integer', y = 'integer'}, 1, 'f')"
            << "field 'y': integer expected, got string";
    }
    void argth_errors()
    {
        QFETCH(QString, call);
        QFETCH(QString, message);
        LuaApiEnv env;
        QVariantList results;
        QString error;
        // The error points at the caller of the checked function, not into argth.
        QVERIFY2(env.run(QStringLiteral("local A = require('scripts.argth')\n"
                                        "local function api() %1 end\n"
                                        "local ok, err = pcall(function() api() end)\n"
                                        "return ok, tostring(err)")
                             .arg(call),
                         &results, &error),
                 qPrintable(error));
        // ok must be true exactly when the row expects no message.
        QCOMPARE(results.value(0).toBool(), message.isEmpty());
        if (!message.isEmpty()) {
            QVERIFY2(results.value(1).toString().contains(message),
                     qPrintable(results.value(1).toString()));
            // Checking that argth is absent catches a message whose position points into the
            // helper module instead of at api.
            QVERIFY2(!results.value(1).toString().contains(QLatin1String("argth")),
                     qPrintable(results.value(1).toString()));
        }
    }

    void virtual_key_codes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        // Windows virtual key codes sampled at group edges, such as VK_0/VK_9, VK_A/VK_Z and
        // VK_F1/VK_F12, plus the OEM punctuation keys.
        const std::pair<const char *, int> keys[] = {
            {"VK_BACK", 8},         {"VK_TAB", 9},         {"VK_RETURN", 13},
            {"VK_SHIFT", 16},       {"VK_CONTROL", 17},    {"VK_MENU", 18},
            {"VK_PAUSE", 19},       {"VK_CAPITAL", 20},    {"VK_ESCAPE", 27},
            {"VK_SPACE", 32},       {"VK_PRIOR", 33},      {"VK_NEXT", 34},
            {"VK_END", 35},         {"VK_HOME", 36},       {"VK_LEFT", 37},
            {"VK_UP", 38},          {"VK_RIGHT", 39},      {"VK_DOWN", 40},
            {"VK_INSERT", 45},      {"VK_DELETE", 46},     {"VK_0", 48},
            {"VK_9", 57},           {"VK_A", 65},          {"VK_Z", 90},
            {"VK_F1", 112},         {"VK_F12", 123},       {"VK_OEM_1", 186},
            {"VK_OEM_PLUS", 187},   {"VK_OEM_COMMA", 188}, {"VK_OEM_MINUS", 189},
            {"VK_OEM_PERIOD", 190}, {"VK_OEM_2", 191},     {"VK_OEM_3", 192},
            {"VK_OEM_4", 219},      {"VK_OEM_5", 220},     {"VK_OEM_6", 221},
            {"VK_OEM_7", 222}};
        for (const auto &[name, code] : keys)
            QTest::newRow(name) << QString::fromLatin1(name) << code;
    }
    void virtual_key_codes()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        LuaApiEnv env;
        QVariantList results;
        // Four lookups must agree: name to code, code back to name, the VK global and vk.code().
        QVERIFY(env.run(
            QStringLiteral("local vk = package.loaded['scripts.__virtual_keycodes_internal']\n"
                           "return vk.codes['%1'], vk.names[%2], VK['%1'], vk.code('%1')")
                .arg(name)
                .arg(code),
            &results));
        QCOMPARE(results, (QVariantList{code, name, code, code}));
    }

    void keymap_tools()
    {
        LuaApiEnv env;
        QVariantList results;
        QString error;
        // to_lua_index maps 0..15 to 1..16 and rejects 16; a modifier list maps into the same
        // slots, shift plus ctrl giving 4, and an unknown modifier gives nil. Rebinding F with
        // ctrl replaces the first action, so one dispatch leaves hits at 10, and the list keeps
        // two entries. Dispatch needs the exact modifiers, and an action error returns false with
        // a message prefixed by its description ('%-' escapes the hyphen). Unbind succeeds once,
        // and an unknown key name raises.
        QVERIFY2(
            env.run(QStringLiteral(
                        "local vk = package.loaded['scripts.__virtual_keycodes_internal']\n"
                        "assert(vk.to_lua_index(0) == 1 and vk.to_lua_index(15) == 16 and "
                        "vk.to_lua_index(16) == nil)\n"
                        "assert(vk.to_lua_index({'shift', 'ctrl'}) == 4 and "
                        "vk.to_lua_index({'hyper'}) == nil)\n"
                        "local map = Keymap.new()\n"
                        "local hits = 0\n"
                        "map:bind('F', {'ctrl'}, function() hits = hits + 1 end, 'generate')\n"
                        "map:bind('F', {'ctrl'}, function() hits = hits + 10 end, 'replaced')\n"
                        "map:bind(VK.VK_A, 0, function() error('broken') end, 'bad')\n"
                        "assert(map:dispatch(VK.VK_F, KEYMAP_MOD.CTRL) == true and hits == 10)\n"
                        "assert(map:dispatch('F', KEYMAP_MOD.CTRL + KEYMAP_MOD.SHIFT) == false)\n"
                        "local ok, msg = map:dispatch('a', 0)\n"
                        "assert(ok == false and msg:find('Keymap action error %- bad: ', 1) == 1, "
                        "msg)\n"
                        "assert(#map:list() == 2 and map:list()[1].description == 'replaced')\n"
                        "assert(map:unbind('F', {'ctrl'}) and not map:unbind('F', {'ctrl'}))\n"
                        "assert(not pcall(map.bind, map, 'NOKEY', 0, function() end))\n"
                        "return TR('%d px', 5), TR(7)"),
                    &results, &error),
            qPrintable(error));
        QCOMPARE(results, (QVariantList{QStringLiteral("5 px"), 7}));
    }
};

QTEST_GUILESS_MAIN(TestLuaCallbacks)
#include "test_lua_callbacks.moc"
