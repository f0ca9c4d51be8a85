/*
 * Checks that the Lua formats loaded from the runtime's scripts directory can stand in for the
 * built-in XY colour and dictionary formats. They must have the same name, description, settings
 * and rule count, and produce the same text across many point lists and setting combinations. Each
 * test builds a built-in format and a LuaCustomFormat from a script path. It sets equal values on
 * both through set_both, which maps the built-in key to the Lua key by position, then compares
 * output with compare_generation after masking time stamps. initTestCase must run first, because
 * every test reads m_runtime.
 */
#include "common/test_support.h"
#include "core/lua/lua_script_runtime.h"
#include "data/pos_list.h"
#include "formats/lua_custom_format.h"
#include "formats/vyk_bin_dict_format.h"
#include "formats/xy_color_format.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

// The shipped Lua formats replace the built-ins, so they must write exactly the same code.
class TestLuaFormatParity : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase and shared by every LuaCustomFormat the tests load; format_path
    // dereferences it, so no test may run before it exists.
    std::unique_ptr<LuaScriptRuntime> m_runtime;

    QString format_path(const char *file) const
    {
        // For "01_xy_color.lua" this gives
        // <scripts_dir>/colorpicker/customformats/01_xy_color.lua.
        return m_runtime->scripts_dir() + QStringLiteral("/colorpicker/customformats/") +
               QString::fromLatin1(file);
    }

    // Each omitted region point is a value-initialised RegionPoint, so lists without regions all
    // carry the same default regions.
    static PosList make(const QList<std::tuple<int, int, int>> &pts, RegionPoint a = {},
                        RegionPoint s = {}, RegionPoint x = {}, RegionPoint c = {})
    {
        PosList list;
        for (const auto &[px, py, rgb] : pts)
            list.append(PosColor::from_xy_rgb(px, py, rgb));
        // The comma operator runs all four assignments in order, as one statement.
        list.a = a, list.s = s, list.x = x, list.c = c;
        return list;
    }

    static QList<std::pair<QString, PosList>> point_lists()
    {
        QList<std::tuple<int, int, int>> many;
        // For i = 3 this adds the point (111, 1757, 0x03090F), since 3 * 37 % 1300 = 111, 2000 -
        // 243 = 1757 and 3 * 0x10305 = 0x3090F; the mask keeps the colour within 24 bits.
        for (int i = 0; i < 25; ++i)
            many.append({i * 37 % 1300, 2000 - i * 81, (i * 0x10305) & 0xFFFFFF});
        // A normal point followed by a PosColor whose last three constructor arguments are -1,
        // covering a colour that was never set.
        PosList unset = make({{4, 5, 0x102030}});
        unset.append(PosColor(7, 8, -1, -1, -1));
        // Ten named lists: empty with and without regions, collapsed regions, negative and large
        // coordinates, 25 points, an unset colour, and both int extremes, where -2147483647 - 1
        // writes INT_MIN without an out-of-range literal.
        return {
            {"empty", make({})},
            {"empty with regions", make({}, {5, 6}, {50, 60}, {10, 20}, {300, 400})},
            {"one", make({{1, 2, 0x0000FF}})},
            {"two", make({{100, 200, 0xFF0000}, {90, 250, 0x00FF00}})},
            {"two with regions", make({{100, 200, 0xFF0000}, {90, 250, 0x00FF00}}, {5, 6}, {50, 60},
                                      {10, 20}, {300, 400})},
            {"degenerate regions", make({{3, 3, 0xABCDEF}}, {5, 6}, {5, 60}, {10, 20}, {10, 400})},
            {"negative and wide", make({{-5, 12345, 0x0A0B0C}, {0, 0, 0}, {99999, 7, 0xFFFFFF}},
                                       {-1, 2}, {3, 4}, {0, 0}, {0, 9})},
            {"many", make(many)},
            {"unset colour", unset},
            {"whole int range", make({{-5, 2147483647, 0x000001},
                                      {2147483647, -2147483647 - 1, 0x000002},
                                      {-2147483647 - 1, 0, 0x000003}})},
        };
    }

    // Same labels, types, defaults and choices, in the same order.
    static void compare_settings(const CustomFormat &builtin, const CustomFormat &lua)
    {
        const QList<SettingRule> a = builtin.settings_rules();
        const QList<SettingRule> b = lua.settings_rules();
        QCOMPARE(b.size(), a.size());
        for (int i = 0; i < a.size(); ++i) {
            QCOMPARE(b[i].label, a[i].label);
            // The Lua key is checked against the key LuaCustomFormat derives from the shared
            // label, not against the built-in key, so the two formats may name the same setting
            // differently.
            QCOMPARE(b[i].key, LuaCustomFormat::key_from_label(a[i].label));
            QCOMPARE(int(b[i].type), int(a[i].type));
            // Defaults are compared as text, so defaults of different QVariant types pass when
            // toString gives the same result.
            QCOMPARE(b[i].default_value.toString(), a[i].default_value.toString());
            QCOMPARE(b[i].options, a[i].options);
            QCOMPARE(b[i].min_value, a[i].min_value);
            QCOMPARE(b[i].max_value, a[i].max_value);
        }
    }

    // Sets one setting on both formats, by the built-in's key.
    static void set_both(CustomFormat &builtin, CustomFormat &lua, const QString &key,
                         const QVariant &value)
    {
        const QList<SettingRule> a = builtin.settings_rules();
        const QList<SettingRule> b = lua.settings_rules();
        // This relies on both lists being in the same order, which compare_settings checks; index
        // i in the built-in list picks the matching Lua key.
        for (int i = 0; i < a.size(); ++i) {
            if (a[i].key == key) {
                builtin.set_config(key, value);
                lua.set_config(b[i].key, value);
                return;
            }
        }
        // Reached only when no built-in setting has this key; QFAIL ends the current test.
        QFAIL(qPrintable(QStringLiteral("no setting ") + key));
    }

    static QString stamp_free(QString code)
    {
        // The two formats generate at slightly different moments, so any 14-digit stamp is masked
        // before comparing; otherwise a change of second would count as a mismatch.
        static const QRegularExpression stamp(QStringLiteral("__UI_\\d{14}__"));
        return code.replace(stamp, QStringLiteral("__UI_T__"));
    }

    // Every rule's text must match; a failing rule must fail on both sides.
    static void compare_generation(const CustomFormat &builtin, const CustomFormat &lua,
                                   const PosList &points, const QString &context)
    {
        const QList<ScriptResult> expected = builtin.generate_scripts(points);
        const QList<ScriptResult> actual = lua.generate_scripts(points);
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QString e = stamp_free(expected[i].code);
            const QString a = stamp_free(actual[i].code);
            const QString where =
                context +
                QStringLiteral(" rule %1\nbuilt-in: %2\nlua:      %3").arg(i + 1).arg(e, a);
            // A built-in failure only needs the Lua text to fail with the same prefix, so the two
            // may word the message differently.
            if (e.startsWith(QLatin1String("Error: ")))
                QVERIFY2(a.startsWith(QLatin1String("Error: ")), qPrintable(where));
            else
                QVERIFY2(a == e, qPrintable(where));
            // Each result's index must equal its position in the list.
            QCOMPARE(actual[i].index, i);
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // LuaScriptRuntime is given the scripts folder under this directory, so an empty path
        // would point the runtime at a wrong root.
        QVERIFY(!test_support::runtime_dir().isEmpty());
        m_runtime = std::make_unique<LuaScriptRuntime>(test_support::runtime_dir() +
                                                       QStringLiteral("/scripts"));
    }

    void xy_color_settings_match()
    {
        XYColorFormat builtin;
        LuaCustomFormat lua(format_path("01_xy_color.lua"), *m_runtime);
        QCOMPARE(lua.name(), builtin.name());
        QCOMPARE(lua.description(), builtin.description());
        compare_settings(builtin, lua);
        // The Lua side exposes its rules through lua_rules, while the built-in side uses
        // script_rules.
        QCOMPARE(lua.lua_rules().size(), builtin.script_rules().size());
    }

    void vyk_bin_dict_settings_match()
    {
        VykBinDictFormat builtin;
        LuaCustomFormat lua(format_path("02_vyk_bin_dict.lua"), *m_runtime);
        QCOMPARE(lua.name(), builtin.name());
        QCOMPARE(lua.description(), builtin.description());
        compare_settings(builtin, lua);
        QCOMPARE(lua.lua_rules().size(), builtin.script_rules().size());
    }

    void xy_color_texts_match_data()
    {
        QTest::addColumn<QString>("action");
        const QStringList actions{
            "点取色列表第一个点", "点取色列表最后一个点", "点击 A 点", "点击 S 点", "点击 X 点",
            "点击 C 点",          "执行自定义代码",       "未知动作"};
        // Each row is named after the action string it sets.
        for (const QString &action : actions)
            QTest::newRow(qPrintable(action)) << action;
    }

    void xy_color_texts_match()
    {
        QFETCH(QString, action);
        XYColorFormat builtin;
        LuaCustomFormat lua(format_path("01_xy_color.lua"), *m_runtime);
        set_both(builtin, lua, QStringLiteral("vykdo_action"), action);
        // The custom code holds a newline and a tab, so both formats must carry them into the
        // output the same way.
        set_both(builtin, lua, QStringLiteral("vykdo_custom_code"),
                 QStringLiteral("local a = 1\n\ttouch.tap(1, 2)"));
        const QList<std::pair<QString, PosList>> lists = point_lists();
        // 2 × 2 × 2 × 9 = 72 setting combinations, each run over the ten point lists, for 720
        // generations.
        for (const bool space : {true, false})
            for (const bool newline : {true, false})
                for (const bool offset_mode : {false, true})
                    for (const QString offset :
                         {"101010", "0x0a0B0c", " ff ", "zz", "", "123456789ABCDEF",
                          "0xFFFFFFFFFFFFFFFF", "0000000000000000000abc", "1FFFFFFFFFFFFFFFF"}) {
                        // The offsets cover padded, mixed-case, non-hex, empty, zero-led and
                        // longer-than-64-bit hex texts, so both sides must succeed or fail on the
                        // same inputs.
                        set_both(builtin, lua, QStringLiteral("space_padding"), space);
                        set_both(builtin, lua, QStringLiteral("newline_format"), newline);
                        set_both(builtin, lua, QStringLiteral("color_offset_mode"), offset_mode);
                        set_both(builtin, lua, QStringLiteral("color_offset"), offset);
                        // Offset mode is paired with 55 and plain mode with 90, so both similarity
                        // values are tried.
                        const int similarity = offset_mode ? 55 : 90;
                        set_both(builtin, lua, QStringLiteral("similarity"), similarity);
                        // The OCR language follows the space flag, and each value includes its own
                        // quotes.
                        set_both(builtin, lua, QStringLiteral("ocr_language"),
                                 space ? QStringLiteral("\"zh-Hans\"") : QStringLiteral("\"en\""));
                        for (const auto &[name, points] : lists) {
                            const QString context =
                                QStringLiteral("%1 space=%2 newline=%3 offset=%4/%5")
                                    .arg(name)
                                    .arg(space)
                                    .arg(newline)
                                    .arg(offset_mode)
                                    .arg(offset);
                            compare_generation(builtin, lua, points, context);
                            // QCOMPARE inside compare_generation only returns from that helper, so
                            // this check stops at the first mismatch instead of logging hundreds.
                            if (QTest::currentTestFailed())
                                return;
                        }
                    }
    }

    void xy_color_group_name_carries_the_time()
    {
        LuaCustomFormat lua(format_path("01_xy_color.lua"), *m_runtime);
        const QList<ScriptResult> results =
            lua.generate_scripts(make({{100, 200, 0xFF0000}, {90, 250, 0x00FF00}}));
        // The stamp is read from the third result, so at least three results are needed.
        QVERIFY(results.size() > 2);
        // The group name must start the code as {name = '__UI_ followed by 14 digits, which are
        // read as yyyyMMddHHmmss.
        static const QRegularExpression stamp(QStringLiteral("^\\{name = '__UI_(\\d{14})__'"));
        const QRegularExpressionMatch m = stamp.match(results[2].code);
        QVERIFY2(m.hasMatch(), qPrintable(results[2].code));
        const QDateTime when =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddHHmmss"));
        QVERIFY(when.isValid());
        // The stamp must be within an hour of now in either direction, so it reflects the current
        // time rather than a fixed value.
        QVERIFY(qAbs(when.secsTo(QDateTime::currentDateTime())) < 3600);
    }

    void vyk_bin_dict_texts_match()
    {
        VykBinDictFormat builtin;
        LuaCustomFormat lua(format_path("02_vyk_bin_dict.lua"), *m_runtime);
        // 2 × 2 × 3 = 12 combinations, with 51 and 100 as similarity values besides the
        // default-like 90.
        for (const bool space : {false, true})
            for (const bool newline : {true, false})
                for (const int similarity : {90, 51, 100}) {
                    set_both(builtin, lua, QStringLiteral("space_padding"), space);
                    set_both(builtin, lua, QStringLiteral("newline_format"), newline);
                    set_both(builtin, lua, QStringLiteral("similarity"), similarity);
                    // point_lists() is rebuilt on each pass, so every combination gets fresh,
                    // identical lists.
                    for (const auto &[name, points] : point_lists()) {
                        compare_generation(
                            builtin, lua, points,
                            QStringLiteral("%1 similarity=%2").arg(name).arg(similarity));
                        if (QTest::currentTestFailed())
                            return;
                    }
                }
    }

    void single_point_texts_match()
    {
        XYColorFormat xy;
        LuaCustomFormat lua_xy(format_path("01_xy_color.lua"), *m_runtime);
        VykBinDictFormat dict;
        LuaCustomFormat lua_dict(format_path("02_vyk_bin_dict.lua"), *m_runtime);
        // An empty list passed as the second argument to format_single.
        const PosList none;
        for (const bool space : {true, false}) {
            // Only the XY pair gets space_padding, so the dictionary pair keeps its initial
            // settings throughout.
            set_both(xy, lua_xy, QStringLiteral("space_padding"), space);
            for (const PosColor &p : {PosColor::from_xy_rgb(5, 12, 0x0A0B0C),
                                      PosColor::from_xy_rgb(-3, 40000, 0xFFFFFF), PosColor()}) {
                QCOMPARE(lua_xy.format_single(p, none), xy.format_single(p, none));
                QCOMPARE(lua_dict.format_single(p, none), dict.format_single(p, none));
            }
        }
    }
};

// Runs the tests without a GUI; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestLuaFormatParity)
#include "test_lua_format_parity.moc"
