/*
 * Tests a LuaScriptRuntime built on a scripts folder: how it starts with or without support
 * scripts, the string and legacy helpers it installs, how it attaches an API object and globals,
 * and how it runs makers under time and memory limits. Each test creates its own runtime on a
 * fresh QTemporaryDir, so the only state shared between tests is what initTestCase sets up. The
 * static helpers write script files into that folder before the runtime is built, and they turn
 * Lua expressions into values by prefixing "return". Maker tests pass a PosList and a settings map
 * through call_maker or call_makers and compare the text that comes back.
 */
#include "common/test_support.h"
#include "core/lua/lua_script_runtime.h"
#include "data/pos_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The working runtime: start-up globals, support scripts, API attachment and makers.
class TestLuaRuntime : public QObject
{
    Q_OBJECT

private:
    // Creates the parent folders first, so nested paths such as TR/init.lua or
    // colorpicker/utils/callbacks.lua can be written into an empty temporary folder. A failed open
    // records the test failure but only returns from this helper.
    static void write(const QString &path, const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Wraps the expression as a chunk that returns it, so execute hands back its value; a Lua
    // error yields an invalid QVariant, as execute_and_load_failures_give_no_value checks.
    static QVariant eval(LuaScriptRuntime &rt, const QString &expr)
    {
        return rt.execute(QStringLiteral("return ") + expr);
    }

    // Evaluates a function literal in the runtime and takes the resulting reference, so makers can
    // be written inline as Lua source.
    static LuaFunctionRef function(LuaScriptRuntime &rt, const QString &code)
    {
        return rt.execute(QStringLiteral("return ") + code).value<LuaFunctionRef>();
    }

    // Six support files that record their turn in the global `order`.
    static void write_support_files(const QString &dir, const QByteArray &argth_body)
    {
        // Each chunk appends its one-letter tag to the global `order` and then runs `ret`, so
        // after start-up `order` spells the load sequence, for example "TAKSCM" when all six files
        // load.
        auto rec = [](const char *tag, const char *ret) {
            return QByteArray("order = (order or '') .. '") + tag + "' " + ret;
        };
        // The translator returns its argument wrapped as "<s>", so TR('x') == "<x>" tells this
        // file apart from the built-in fallback, which returns "x".
        write(dir + "/TR/init.lua", rec("T", "return function(s) return '<' .. s .. '>' end"));
        // An empty body keeps the default recording script; any other body replaces argth.lua,
        // which lets a test make the second script fail.
        write(dir + "/argth.lua",
              argth_body.isEmpty() ? rec("A", "return {name = 'argth'}") : argth_body);
        write(dir + "/__virtual_keycodes_internal.lua", rec("K", "return {A = 65}"));
        write(dir + "/serpent.lua", rec("S", "return {line = tostring}"));
        write(dir + "/colorpicker/utils/callbacks.lua", rec("C", "return {kind = 'cb'}"));
        write(dir + "/colorpicker/__keymap_tools_internal.lua",
              rec("M", "keymap_loaded = true return 1"));
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // With no support scripts at all, TR falls back to returning its argument, serpent stays nil,
    // and the image queries return neutral values; attaching an API with no globals still creates
    // an empty callbacks table under package['9cove'].
    void empty_scripts_folder_still_starts()
    {
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        QCOMPARE(eval(rt, "TR('x')"), QVariant(QStringLiteral("x")));
        QCOMPARE(eval(rt, "serpent == nil and _IS_TOOL_HOST"), QVariant(true));
        // select('#', ...) == 2 checks that exactly two results come back; the comparison with 0
        // only looks at the first of them.
        QCOMPARE(eval(rt, "select('#', getImageSize()) == 2 and getImageSize() == 0"),
                 QVariant(true));
        QCOMPARE(eval(rt, "getRectPNGData(1, 2, 3, 4)"), QVariant(QString()));
        rt.set_bridge(std::make_shared<LuaDynamicObject>("api"), {});
        QCOMPARE(eval(rt, "type(package['9cove'].callbacks) == 'table' and "
                          "next(package['9cove'].callbacks) == nil"),
                 QVariant(true));
    }

    // Lua integers come back as qlonglong, so the expected counts use that type. The C++ "\\255"
    // reaches Lua as the escape \255, byte 255, so 'AB\255' becomes "4142ff".
    void string_methods_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("toHex lower") << "('AB\\255'):toHex()" << QVariant(QStringLiteral("4142ff"));
        // toHex(true, prefix) writes uppercase digits and puts the prefix before every byte: bytes
        // 255 and 1 become "\xFF\x01".
        QTest::newRow("toHex upper prefix")
            << "('\\255\\1'):toHex(true, '\\\\x')" << QVariant(QStringLiteral("\\xFF\\x01"));
        // 'a,,b' splits into {"a", "b"}: the empty field between the two commas is dropped, so the
        // count is 2 and not 3.
        QTest::newRow("split drops empty fields")
            << "table.concat(('a,,b'):split(','), '|')" << QVariant(QStringLiteral("a|b"));
        QTest::newRow("split count") << "#('a,,b'):split(',')" << QVariant(qlonglong(2));
        QTest::newRow("split default whitespace")
            << "#(' one  two\\tthree '):split()" << QVariant(qlonglong(3));
        // The separator is used as Lua pattern text, so '%.' matches a literal dot and 'a.b.c'
        // gives three fields.
        QTest::newRow("split sep is pattern text")
            << "#('a.b.c'):split('%.')" << QVariant(qlonglong(3));
        QTest::newRow("trim") << "('  a b  '):trim()" << QVariant(QStringLiteral("a b"));
        // Only 0, the empty string and nil read as false; the string '0' and any table read as
        // true.
        QTest::newRow("toboolean 0") << "toboolean(0)" << QVariant(false);
        QTest::newRow("toboolean empty") << "toboolean('')" << QVariant(false);
        QTest::newRow("toboolean nil") << "toboolean(nil)" << QVariant(false);
        QTest::newRow("toboolean '0'") << "toboolean('0')" << QVariant(true);
        QTest::newRow("toboolean table") << "toboolean({})" << QVariant(true);
        // The Legacy shims return fixed answers: the locale language is "zh", a File keeps the
        // path it was given (empty if none), and exists() is true.
        QTest::newRow("legacy language") << "Legacy.class('Locale').getDefault().getLanguage()"
                                         << QVariant(QStringLiteral("zh"));
        QTest::newRow("legacy path")
            << "Legacy.new('File', '/a/b'):getAbsolutePath()" << QVariant(QStringLiteral("/a/b"));
        QTest::newRow("legacy path none")
            << "Legacy.new('File'):getAbsolutePath()" << QVariant(QString());
        QTest::newRow("legacy exists") << "Legacy.new('File', 'x').exists()" << QVariant(true);
        // newRunnable returns the function it is given, newThread(...):start() never calls the
        // function, and dispatchEvent calls it straight away.
        QTest::newRow("legacy runnable") << "Legacy.newRunnable(print) == print" << QVariant(true);
        QTest::newRow("legacy thread never runs")
            << "(function() local ran = false Legacy.newThread(function() ran = true end):start() "
               "return ran end)()"
            << QVariant(false);
        QTest::newRow("legacy dispatch runs")
            << "(function() local ran = false Legacy.dispatchEvent(function() ran = true end) "
               "return ran end)()"
            << QVariant(true);
    }

    // Every row gets its own runtime, so globals set by one expression cannot affect another.
    void string_methods()
    {
        QFETCH(QString, expr);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        QCOMPARE(eval(rt, expr), expected);
    }

    // The folder name contains quotes, "]]" and "..", so the test fails if package.path is built
    // in a way that does not keep the folder text exactly as it is.
    void module_path_uses_the_folder_even_with_odd_characters()
    {
        QTemporaryDir root;
        const QString dir = root.path() + QStringLiteral("/it's \"odd\" ]] ..");
        write(dir + "/colorpicker/customformats/fmt_helper.lua", "return {answer = 42}");
        write(dir + "/plainmod.lua", "return 'plain'");
        LuaScriptRuntime rt(dir);
        // Checks that package.path starts with the folder itself and then its colorpicker
        // subfolder; require('fmt_helper') succeeding shows that colorpicker/customformats is on
        // the path as well.
        QVERIFY(eval(rt, "package.path")
                    .toString()
                    .startsWith(dir + QStringLiteral("/?.lua;") + dir +
                                QStringLiteral("/colorpicker/?.lua;")));
        QCOMPARE(eval(rt, "require('fmt_helper').answer"), QVariant(qlonglong(42)));
        QCOMPARE(eval(rt, "require('plainmod')"), QVariant(QStringLiteral("plain")));
    }

    // "TAKSCM" fixes the order: TR, argth, virtual keycodes, serpent, callbacks, keymap tools.
    // Each result is stored under package.loaded['scripts.<name>'], and serpent is also set as a
    // global.
    void support_scripts_load_in_order()
    {
        QTemporaryDir root;
        write_support_files(root.path(), {});
        LuaScriptRuntime rt(root.path());
        QCOMPARE(eval(rt, "order"), QVariant(QStringLiteral("TAKSCM")));
        QCOMPARE(eval(rt, "TR('x')"), QVariant(QStringLiteral("<x>")));
        QCOMPARE(eval(rt, "package.loaded['scripts.argth'].name"),
                 QVariant(QStringLiteral("argth")));
        QCOMPARE(eval(rt, "package.loaded['scripts.__virtual_keycodes_internal'].A"),
                 QVariant(qlonglong(65)));
        QCOMPARE(eval(rt, "serpent == package.loaded['scripts.serpent'] and serpent ~= nil"),
                 QVariant(true));
        QCOMPARE(eval(rt, "require('scripts.colorpicker.utils.callbacks').kind"),
                 QVariant(QStringLiteral("cb")));
        QCOMPARE(eval(rt, "keymap_loaded"), QVariant(true));
    }

    // argth.lua fails in three ways: an error after it has recorded "A", a syntax error, and a
    // loop that never ends. Since the constructor still returns for the loop case, start-up must
    // cut that script off.
    void support_script_error_stops_the_later_ones_data()
    {
        QTest::addColumn<QByteArray>("argth");
        QTest::newRow("runtime error")
            << QByteArray("order = (order or '') .. 'A' error('broken')");
        QTest::newRow("syntax error") << QByteArray("return {");
        QTest::newRow("endless loop") << QByteArray("while true do end");
    }

    // TR, loaded before argth, still works, while serpent and the keymap script, which come after
    // it, never run: one failure stops the rest of the sequence.
    void support_script_error_stops_the_later_ones()
    {
        QFETCH(QByteArray, argth);
        QTemporaryDir root;
        write_support_files(root.path(), argth);
        auto rt = std::make_unique<LuaScriptRuntime>(root.path());
        QCOMPARE(eval(*rt, "TR('x')"), QVariant(QStringLiteral("<x>")));
        QCOMPARE(eval(*rt, "serpent == nil and keymap_loaded == nil"), QVariant(true));
        QVERIFY(!eval(*rt, "order").toString().contains(QLatin1Char('S')));
    }

    // Only serpent.lua exists: the absent files are skipped without stopping the sequence, and TR
    // falls back to returning its argument.
    void missing_support_files_are_skipped()
    {
        QTemporaryDir root;
        write(root.path() + "/serpent.lua", "order = 'S' return {}");
        LuaScriptRuntime rt(root.path());
        QCOMPARE(eval(rt, "order"), QVariant(QStringLiteral("S")));
        QCOMPARE(eval(rt, "TR('y')"), QVariant(QStringLiteral("y")));
    }

    // The API object becomes the global _9cove, callable with both ':' and '.' (1 * 1000 + 2 =
    // 1002). Entries in the global table replace print and getImageSize, and each returned
    // QVariantList becomes multiple Lua results.
    void attachment_registers_globals_and_points()
    {
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        auto api = std::make_shared<LuaDynamicObject>("api");
        api->add_method("getColor", [](LuaArgs &args) {
            return QVariantList{args.to_int(0) * 1000 + args.to_int(1)};
        });
        QStringList printed;
        LuaScriptRuntime::GlobalTable globals{{"print",
                                               [&](LuaArgs &args) {
                                                   printed.append(args.to_string(0));
                                                   return QVariantList{};
                                               }},
                                              {"getImageSize", [](LuaArgs &) {
                                                   return QVariantList{640, 480};
                                               }}};
        rt.set_bridge(api, globals);
        QCOMPARE(rt.bridge(), LuaObjectPtr(api));
        QCOMPARE(
            eval(rt, "_9cove:getColor(1, 2) == _9cove.getColor(1, 2) and _9cove:getColor(1, 2)"),
            QVariant(qlonglong(1002)));
        rt.execute(QStringLiteral("print('hello')"));
        QCOMPARE(printed, QStringList{QStringLiteral("hello")});
        QCOMPARE(eval(rt, "select(2, getImageSize())"), QVariant(qlonglong(480)));

        auto point = std::make_shared<LuaDynamicObject>("PosColor");
        // The init-capture copies v into the lambda, because a lambda cannot capture a structured
        // binding before C++20.
        for (auto [name, v] : {std::pair{"x", 12}, {"y", 34}, {"r", 10}, {"g", 11}, {"b", 12}})
            point->add_field(name, [v = v] { return QVariant(v); });
        rt.register_global("pt", QVariant::fromValue(LuaObjectPtr(point)));
        // convPosColor reads a point object or a plain table. Here r, g and b are 10, 11 and 12,
        // so c is 0x0A0B0C; index 3 holds c and index 2 holds y. A nil point, or one with x, y and
        // r all -1, reads as undef, and for nil c is -1.
        QCOMPARE(eval(rt, "convPosColor(pt)[3] == convPosColor(pt).c and convPosColor(pt).c"),
                 QVariant(qlonglong(0x0A0B0C)));
        QCOMPARE(eval(rt, "convPosColor({x = 1, y = 2, r = 0, g = 0, b = 255})[2]"),
                 QVariant(qlonglong(2)));
        QCOMPARE(eval(rt, "convPosColor(nil).undef == true and convPosColor(nil)[1] == nil and "
                          "convPosColor(nil).c"),
                 QVariant(qlonglong(-1)));
        QCOMPARE(eval(rt, "convPosColor({x = -1, y = -1, r = -1, g = 5, b = 5}).undef"),
                 QVariant(true));
    }

    // nil, false and '' all give empty text, while numbers are turned into text. In the fields row
    // p[1].c is 255 << 16 = 16711680, p[2] (red -1) reads c as 0, and the corners give p.a.x 1,
    // p.s.y 4, p.x.x 5 and p.c.y 8.
    void maker_results_data()
    {
        QTest::addColumn<QString>("maker");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nil") << "function() return nil end"
                             << "";
        QTest::newRow("false") << "function() return false end"
                               << "";
        QTest::newRow("empty") << "function() return '' end"
                               << "";
        QTest::newRow("number") << "function() return 42 end"
                                << "42";
        QTest::newRow("real") << "function() return 2.5 end"
                              << "2.5";
        QTest::newRow("text") << "function(p, set) return 'n=' .. #p end"
                              << "n=2";
        QTest::newRow("fields") << "function(p) return table.concat({p[1].x, p[1].y, p[1].c, "
                                   "p[1].r, p[1].idx, p[1].num, "
                                   "p[2].c, p.a.x, p.s.y, p.x.x, p.c.y}, ',') end"
                                << "100,200,16711680,255,0,1,0,1,4,5,8";
        // Settings reach Lua as a table with nested maps: 'v' .. 'true' .. 3 gives "vtrue3".
        QTest::newRow("config")
            << "function(p, set) return set.label .. tostring(set.flag) .. set.n.k end"
            << "vtrue3";
        QTest::newRow("error") << "function() error('bad input') end"
                               << "Error: ";
        QTest::newRow("endless") << "function() while true do end end"
                                 << "Error: ";
        // A string match that backtracks without end inside a single library call is still stopped
        // by the 300 ms limit, and the message names that limit.
        QTest::newRow("pattern that backtracks without end")
            << "function() return ('a'):rep(30000):find('.-.-.-.-.-.-b') end"
            << "Error: script ran longer than 300 ms";
        QTest::newRow("memory")
            << "function() local t = {} for i = 1, 1e9 do t[i] = ('x'):rep(100) .. i end end"
            << "Error: ";
    }

    // Each row uses a 300 ms time limit and a 32 MiB memory limit. The final 1 + 1 check shows
    // that the runtime still works after a maker hits an error, a timeout or the memory limit.
    void maker_results()
    {
        QFETCH(QString, maker);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        rt.set_time_limit_ms(300);
        rt.set_memory_limit(32u * 1024u * 1024u);
        // Two points, the second with red -1, and four corners; these are the values the fields
        // row reads back.
        PosList pl;
        pl.append(PosColor(100, 200, 255, 0, 0));
        pl.append(PosColor(5, 6, -1, 7, 7));
        pl.a = {1, 2};
        pl.s = {3, 4};
        pl.x = {5, 6};
        pl.c = {7, 8};
        const QVariantMap config{{"label", "v"}, {"flag", true}, {"n", QVariantMap{{"k", 3}}}};
        const QString code = rt.call_maker(function(rt, maker), pl, config);
        // An error names its place before the message: only the start and the reason count.
        if (expected.startsWith(QLatin1String("Error: ")))
            QVERIFY2(code.startsWith(QLatin1String("Error: ")) && code.size() > 7 &&
                         code.contains(expected.mid(7)),
                     qPrintable(code));
        else
            QCOMPARE(code, expected);
        QCOMPARE(eval(rt, "1 + 1"), QVariant(qlonglong(2)));
    }

    // Whatever a maker does to its tables, the next maker receives pristine ones.
    void makers_receive_pristine_tables_data()
    {
        QTest::addColumn<QString>("mutation");
        QTest::newRow("remove a point") << "table.remove(p, 1)";
        QTest::newRow("sort") << "table.sort(p, function(a, b) return a.x > b.x end)";
        QTest::newRow("edit a field") << "p[2].y = -1";
        QTest::newRow("number as text") << "p[1].x = tostring(p[1].x)";
        QTest::newRow("swap two fields") << "p[1].r, p[1].g = p[1].g, p[1].r";
        QTest::newRow("add a field") << "p[3].extra = true";
        QTest::newRow("rename a field") << "p[1].zz, p[1].x = p[1].x, nil";
        QTest::newRow("replace a point") << "p[2] = {x = 0}";
        QTest::newRow("add to the list") << "p[#p + 1] = p[1] p.extra = 1";
        QTest::newRow("move a corner") << "p.a.x = 5";
        QTest::newRow("metatable on a point")
            << "setmetatable(p[1], {__index = function() return 7 end})";
        QTest::newRow("metatable on the list")
            << "setmetatable(p, {__index = function() return {x = 1} end})";
        QTest::newRow("edit the settings") << "set.n = 4 set.extra = 1 set.label = nil";
        QTest::newRow("metatable on the settings")
            << "setmetatable(set, {__index = function() return 'x' end})";
    }

    // dump walks with raw next, so __index cannot hide or add entries, and it sorts the pairs and
    // marks any table with a metatable by "M". That gives one text for the full contents of p and
    // set.
    void makers_receive_pristine_tables()
    {
        QFETCH(QString, mutation);
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        PosList pl;
        pl.append(PosColor(100, 200, 255, 0, 0));
        pl.append(PosColor(5, 6, 1, 7, 7));
        pl.append(PosColor(-3, 9, 0, 0, 0));
        pl.a = {1, 2};
        pl.c = {7, 8};
        const QVariantMap config{{"label", "v"}, {"flag", true}, {"n", 3}};
        const LuaFunctionRef dump = function(
            rt, "function(p, set)\n"
                "  local function dump(v)\n"
                "    if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end\n"
                "    local parts = {}\n"
                "    for k, x in next, v do parts[#parts + 1] = dump(k) .. '=' .. dump(x) end\n"
                "    table.sort(parts)\n"
                "    return (getmetatable(v) and 'M' or '') .. '{' .. table.concat(parts, ',') .. "
                "'}'\n"
                "  end\n"
                "  return dump(p) .. '|' .. dump(set)\n"
                "end");
        // The first point with a negative x, -3, must appear as a number, so the pristine text
        // really covers every point.
        const QString pristine = rt.call_maker(dump, pl, config);
        QVERIFY(pristine.contains(QStringLiteral("string:x=number:-3")));
        const LuaFunctionRef mutate =
            function(rt, QStringLiteral("function(p, set) %1 return 'changed' end").arg(mutation));
        // Every dump after the mutating maker must equal the first one, so no edit, added field or
        // metatable made by one maker reaches the next.
        const QStringList codes = rt.call_makers({dump, mutate, dump, dump}, pl, config);
        QCOMPARE(codes, (QStringList{pristine, QStringLiteral("changed"), pristine, pristine}));
    }

    // Tables no maker changed are handed on as they are (the shipped formats cache per table).
    void unchanged_tables_are_handed_on()
    {
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        PosList pl;
        pl.append(PosColor(1, 2, 3, 4, 5));
        // kept stores the table that the first maker received; the second maker compares its own
        // table with it by identity. It returns #p = 1, which comes back as "1".
        const LuaFunctionRef keep = function(rt, "function(p, set) kept = p return #p end");
        const LuaFunctionRef same = function(rt, "function(p) return tostring(kept == p) end");
        QCOMPARE(rt.call_makers({keep, same}, pl, {{"k", 1}}),
                 (QStringList{QStringLiteral("1"), QStringLiteral("true")}));
    }

    // A result that is not text reads as Lua's own tostring gives it.
    void non_text_maker_results_use_tostring()
    {
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        rt.set_time_limit_ms(300);
        const PosList none;
        // A table with __tostring comes back as that method's text, "T!".
        QCOMPARE(rt.call_maker(function(rt, "function() return setmetatable({}, "
                                            "{__tostring = function() return 'T!' end}) end"),
                               none, {}),
                 QStringLiteral("T!"));
        // A plain table gives the same text as tostring gives inside the runtime, an address in
        // the form "table: 0x...".
        const QString plain =
            rt.call_maker(function(rt, "function() plain = {} return plain end"), none, {});
        QCOMPARE(plain, eval(rt, "tostring(plain)").toString());
        QVERIFY2(plain.startsWith(QStringLiteral("table: 0x")), qPrintable(plain));
        // A __tostring that never ends is stopped by the time limit, and the result is an error
        // text, not a hang.
        const QString failing = rt.call_maker(
            function(rt, "function() return setmetatable({}, {__tostring = function() "
                         "while true do end end}) end"),
            none, {});
        QVERIFY2(failing.startsWith(QStringLiteral("Error: ")), qPrintable(failing));
    }

    // Support scripts may guard the global table; attaching the API still registers it.
    void attachment_under_a_guarded_global_table()
    {
        QTemporaryDir dir;
        // The keymap script makes _G strict: reading an unknown global and writing a new one both
        // raise an error. So the globals registered afterwards must be stored without going
        // through __newindex.
        write(dir.path() + "/colorpicker/__keymap_tools_internal.lua",
              "setmetatable(_G, {__index = function(_, k) error('undefined ' .. k) end, "
              "__newindex = function(_, k) error('strict ' .. k) end})");
        LuaScriptRuntime rt(dir.path());
        rt.set_time_limit_ms(300);
        LuaScriptRuntime::GlobalTable globals{
            {"answer", [](LuaArgs &) { return QVariantList{42}; }}};
        rt.set_bridge(std::make_shared<LuaDynamicObject>("api"), globals);
        rt.register_global("extra", 7);
        // answer() returns 42 and extra is 7, so 49 shows that both the bridge globals and
        // register_global get past the guard.
        QCOMPARE(eval(rt, "answer() + extra"), QVariant(qlonglong(49)));
        // rawget confirms _9cove sits in _G itself as userdata, and the callbacks table is still
        // created.
        QCOMPARE(eval(rt, "type(rawget(_G, '_9cove')) .. type(package['9cove'].callbacks)"),
                 QVariant(QStringLiteral("userdatatable")));
    }

    // execute returns an invalid QVariant after a runtime error and after a syntax error alike.
    void execute_and_load_failures_give_no_value()
    {
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        QVERIFY(!rt.execute(QStringLiteral("error('x')")).isValid());
        QVERIFY(!rt.execute(QStringLiteral("this is not lua")).isValid());
        write(dir.path() + "/num.lua", "return 42");
        write(dir.path() + "/bad.lua", "error('nope')");
        write(dir.path() + "/cyclic.lua", "local t = {} t.t = t return t");
        write(dir.path() + "/ok.lua", "return {name = 'n', list = {1, 2}, f = function() end}");
        // load_custom_format refuses a chunk that returns a number, a chunk that raises an error
        // and a file that does not exist; when asked, it reports the error message or the wrong
        // type name.
        QVERIFY(!rt.load_custom_format(dir.path() + "/num.lua"));
        QVERIFY(!rt.load_custom_format(dir.path() + "/bad.lua"));
        QVERIFY(!rt.load_custom_format(dir.path() + "/missing.lua"));
        QString error;
        QVERIFY(!rt.load_custom_format(dir.path() + "/bad.lua", &error));
        QVERIFY2(error.contains(QStringLiteral("nope")), qPrintable(error));
        QVERIFY(!rt.load_custom_format(dir.path() + "/num.lua", &error));
        QVERIFY2(error.contains(QStringLiteral("number")), qPrintable(error));
        // The table is handed over as it is; a cycle in it is no reason to refuse it.
        QVERIFY(rt.load_custom_format(dir.path() + "/cyclic.lua"));
        // Fields of the returned table keep their Lua kinds: nested tables read through
        // LuaTableRef and functions through LuaFunctionRef.
        const auto table = rt.load_custom_format(dir.path() + "/ok.lua");
        QVERIFY(table);
        QCOMPARE(table->get("name"), QVariant(QStringLiteral("n")));
        QCOMPARE(table->get("list").value<LuaTableRef>().to_list(), (QVariantList{1, 2}));
        QVERIFY(table->get("f").value<LuaFunctionRef>().valid());
    }

    // _dict_to_lua and _list_to_lua build nested Lua tables from Qt containers with 1-based lists:
    // d.a[2].b + #d.a = 2 + 2 = 4. A final stack depth of 0 shows that building and registering
    // leave the Lua stack balanced.
    void tables_built_for_lua()
    {
        QTemporaryDir dir;
        LuaScriptRuntime rt(dir.path());
        rt.register_global("d", QVariant::fromValue(rt._dict_to_lua(
                                    {{"a", QVariantList{1, QVariantMap{{"b", 2}}}}, {"s", "t"}})));
        QCOMPARE(eval(rt, "d.a[2].b + #d.a"), QVariant(qlonglong(4)));
        rt.register_global("l", QVariant::fromValue(rt._list_to_lua({QStringLiteral("x"), 5})));
        QCOMPARE(eval(rt, "l[1] .. l[2]"), QVariant(QStringLiteral("x5")));
        QCOMPARE(lua_gettop(rt.lua()), 0);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLuaRuntime)
#include "test_lua_runtime.moc"
