/*
 * Checks XYColorFormat, which turns a picked point list into nine rule texts indexed 0 to 8: two
 * point tables, a UI group, a colour test, absolute and relative colour searches, text
 * recognition, image search and a crop hint. xy_format pins the clock so the UI group's generated
 * name is fixed, then applies setting overrides. Data rows compare each rule's exact text; rows
 * marked as code are also compiled as Lua after as_chunk completes the fragment. Further tests
 * sweep every layout and action combination and check that a bad similarity or colour offset
 * surfaces only in the rules that read it.
 */
#include "common/test_support.h"
#include "format_fixtures.h"
#include "formats/xy_color_format.h"
#include "lua_syntax.h"

#include <QtTest>

#include <memory>

using format_fixtures::Corners;
using format_fixtures::points;
using format_fixtures::two_points;

namespace {

// The only clock the tested formats see; the UI group name in ui_head embeds this time.
const QDateTime FIXED_TIME(QDate(2026, 12, 14), QTime(8, 30, 12));

std::unique_ptr<XYColorFormat> xy_format(const QVariantMap &overrides = {})
{
    // Starts from the defaults; an empty overrides map leaves every setting at its rule default.
    auto format = std::make_unique<XYColorFormat>();
    format->set_clock([] { return FIXED_TIME; });
    format->set_all_config(overrides);
    return format;
}

// Turns a rule's code into a chunk the Lua compiler accepts: tables become assignments, list
// entries go inside a table, the colour test gets its closing "end".
QString as_chunk(int rule, const QString &code)
{
    switch (rule) {
    case 0:
        // Rule 0 is a whole table expression, so it only needs assigning.
        return QStringLiteral("local t = ") + code;
    case 1:
    case 2:
        // Rules 1 and 2 end in a trailing comma, so they compile only as entries inside a table.
        return QStringLiteral("local t = {") + code + QStringLiteral("}");
    case 3:
        // Rule 3 stops at then, so it needs a closing end.
        return code + QStringLiteral(" end");
    default:
        // Rules 4 to 7 are complete statements; rule 8 is a hint and never reaches here.
        return code;
    }
}

// Corners list the corners A, S, X and C in that order, as the UI group corner rows show: X and C
// bound the searches and text recognition, while A and S bound the image search.
const RegionPoint ORIGIN{0, 0};
// Only X and C are set, so A equals S at the origin.
const Corners XC_REGION{ORIGIN, ORIGIN, {10, 20}, {300, 400}};
// All four corners are set, so every region-based rule gets a usable region.
const Corners ALL_REGIONS{{10, 20}, {60, 80}, {10, 20}, {300, 400}};

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

class TestXYColorFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void names_and_rules()
    {
        const XYColorFormat format;
        QCOMPARE(format.name(), QStringLiteral("X, Y, Color"));
        QCOMPARE(format.description(), QStringLiteral("X, Y, Color"));
        QStringList descriptions;
        for (const ScriptRule &rule : format.script_rules())
            descriptions.append(rule.description);
        QCOMPARE(descriptions,
                 QStringList({s("通用点色表 {}"), s("通用点色表 (每行)"), s("VYKDo 格式"),
                              s("screen.is_colors"), s("screen.find_color (绝对坐标)"),
                              s("screen.find_color (相对坐标)"), s("screen.ocr_text"),
                              s("screen.find_image"), s("裁剪小图片")}));
        // Only rule 8 is marked for double-click; with these arguments the handler returns
        // nullopt.
        QVERIFY(format.script_rules().at(8).double_click);
        QCOMPARE(format.on_rule_double_click(8, QStringLiteral("x"), two_points()), std::nullopt);
    }

    void settings_rules_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("def");
        const auto add = [](int position, const char *key, const char *label, SettingType type,
                            const QVariant &def) {
            QTest::newRow(key) << position << s(key) << s(label) << int(type) << def;
        };
        add(0, "similarity", "预设相似度", SettingType::SLIDER, 90);
        add(1, "space_padding", "空格补齐", SettingType::BOOLEAN, true);
        add(2, "newline_format", "换行格式", SettingType::BOOLEAN, true);
        add(3, "color_offset_mode", "色偏模式", SettingType::BOOLEAN, false);
        add(4, "color_offset", "预设色偏", SettingType::STRING, s("101010"));
        add(5, "vykdo_action", "VYKDo 动作", SettingType::SELECT, s("点取色列表最后一个点"));
        add(6, "vykdo_custom_code", "VYKDo 自定义代码", SettingType::STRING,
            s("local ui = type(self.group) == 'table' and self.group[1] or "
              "self;touch.tap(ui[#ui][1], ui[#ui][2])"));
        add(7, "ocr_language", "预设 OCR 语言", SettingType::STRING, s("\"zh-Hans\""));
        add(8, "test_orientation", "测试时旋转方向", SettingType::SELECT, s("Home在下"));
        add(9, "save_image_path", "储存小图片路径", SettingType::STRING, QString());
        add(10, "save_code_template", "储存小图片后生成代码", SettingType::STRING,
            s("#NAME# = image.load_file(VYK_RES_PATH..\"/#FILENAME#\");"));
    }
    void settings_rules()
    {
        QFETCH(int, position);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, type);
        QFETCH(QVariant, def);
        const XYColorFormat format;
        const QList<SettingRule> rules = format.settings_rules();
        // Eleven rules, and get_config with nothing set returns each default.
        QCOMPARE(rules.size(), 11);
        const SettingRule &rule = rules.at(position);
        QCOMPARE(rule.key, key);
        QCOMPARE(rule.label, label);
        QCOMPARE(int(rule.type), type);
        QCOMPARE(rule.default_value, def);
        QCOMPARE(format.get_config(key), def);
    }

    void choices_and_bounds()
    {
        const QList<SettingRule> rules = XYColorFormat().settings_rules();
        // The similarity slider runs from 10 to 100 in steps of 1.
        QCOMPARE(rules.at(0).min_value, std::optional<double>(10));
        QCOMPARE(rules.at(0).max_value, std::optional<double>(100));
        QCOMPARE(rules.at(0).step, std::optional<double>(1));
        // Seven action choices; the compile sweep iterates all of them.
        QCOMPARE(rules.at(5).options,
                 std::optional<QStringList>({s("点取色列表第一个点"), s("点取色列表最后一个点"),
                                             s("点击 A 点"), s("点击 S 点"), s("点击 X 点"),
                                             s("点击 C 点"), s("执行自定义代码")}));
        QCOMPARE(rules.at(8).options, std::optional<QStringList>({s("Home在下"), s("Home在右"),
                                                                  s("Home在左"), s("Home在上")}));
    }

    void rules_data()
    {
        QTest::addColumn<PosList>("poslist");
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("is_code");

        const QVariantMap defaults;
        const QVariantMap no_spaces{{s("space_padding"), false}};
        const QVariantMap no_lines{{s("newline_format"), false}};
        const QVariantMap neither{{s("space_padding"), false}, {s("newline_format"), false}};
        const QVariantMap offset{{s("color_offset_mode"), true}};
        const auto action = [](const char *value) {
            return QVariantMap{{s("vykdo_action"), s(value)}};
        };
        const auto add = [](const char *name, const PosList &poslist, const QVariantMap &options,
                            int rule, const QString &expected, bool is_code = true) {
            QTest::newRow(name) << poslist << options << rule << expected << is_code;
        };
        // The shared start of the UI group text under default layout: the name built from the
        // fixed time, the padded point rows, and the opening of run. Rows append only the run body
        // and closing text.
        const QString ui_head = s("{name = '__UI_20261214083012__', group = {\n\t\t{\n"
                                  "\t\t\t{  100,  200, 0xFF0000},\n\t\t\t{   90,  250, 0x00FF00},\n"
                                  "\t\t},\n\t},\n\trun = function(self, index, parent)\n\t\t");
        const PosList empty;

        // Default layout: tab-indented rows, coordinates right-aligned to width 4, and spaces
        // inside the braces.
        add("table", two_points(), defaults, 0,
            s("{\n\t{ 100,  200, 0xFF0000 },\n\t{  90,  250, 0x00FF00 },\n}"));
        add("table without spaces", two_points(), no_spaces, 0,
            s("{\n\t{100,200,0xFF0000},\n\t{90,250,0x00FF00},\n}"));
        add("table without line breaks", two_points(), no_lines, 0,
            s("{{ 100,  200, 0xFF0000 },{  90,  250, 0x00FF00 },}"));
        // With both options off, no space, tab or newline remains.
        add("table compact", two_points(), neither, 0,
            s("{{100,200,0xFF0000},{90,250,0x00FF00},}"));
        // Offset mode replaces each colour with a pair holding the default offset 101010, printed
        // as 0x101010.
        add("table offset mode", two_points(), offset, 0,
            s("{\n\t{ 100,  200, {0xFF0000, 0x101010} },\n\t{  90,  250, {0x00FF00, 0x101010} },"
              "\n}"));
        // The 0x prefix is stripped, letters are upper-cased and the value is zero-padded to six
        // digits: 0x1a2b becomes 0x001A2B.
        add("table offset with prefix and lower case", two_points(),
            {{s("color_offset_mode"), true}, {s("color_offset"), s("0x1a2b")}}, 0,
            s("{\n\t{ 100,  200, {0xFF0000, 0x001A2B} },\n\t{  90,  250, {0x00FF00, 0x001A2B} },"
              "\n}"));
        // An offset wider than six digits is printed at full width, not cut.
        add("table offset wider than six digits", points({{1, 2, 0x0000FF}}),
            {{s("color_offset_mode"), true}, {s("color_offset"), s("ABCDEF12")}}, 0,
            s("{\n\t{   1,    2, {0x0000FF, 0xABCDEF12} },\n}"));
        // 12345 is wider than 4 and printed in full, while -7 is still padded to width 4.
        add("table wide coordinates", points({{12345, -7, 0x123456}}), defaults, 0,
            s("{\n\t{12345,   -7, 0x123456 },\n}"));

        // Rule 1 prints one bare row per line, with no enclosing table and no tabs.
        add("lines", two_points(), defaults, 1,
            s("{ 100,  200, 0xFF0000 },\n{  90,  250, 0x00FF00 },\n"));
        add("lines offset mode", two_points(), offset, 1,
            s("{ 100,  200, {0xFF0000, 0x101010} },\n{  90,  250, {0x00FF00, 0x101010} },\n"));
        add("lines compact", two_points(), neither, 1, s("{100,200,0xFF0000},{90,250,0x00FF00},"));

        // The default action taps the last point, (90, 250).
        add("ui group taps the last point", two_points(), defaults, 2,
            ui_head + s("touch.tap(90, 250)\n\tend,\n},"));
        // Compact layout strips the point rows but keeps the header's newlines and tabs, which is
        // why the compile sweep leaves rule 2 out of its layout checks.
        add("ui group compact", two_points(), neither, 2,
            s("{name = '__UI_20261214083012__', group = {\n\t\t{{100,200,0xFF0000},"
              "{90,250,0x00FF00},},\n\t},\n\trun = function(self, index, parent)"
              "touch.tap(90, 250)end,\n},"));
        add("ui group first point", two_points(), action("点取色列表第一个点"), 2,
            ui_head + s("touch.tap(100, 200)\n\tend,\n},"));
        // The corner rows tap A (10, 20), S (60, 80), X (10, 20) and C (300, 400) from
        // ALL_REGIONS.
        add("ui group corner A", two_points(ALL_REGIONS), action("点击 A 点"), 2,
            ui_head + s("touch.tap(10, 20)\n\tend,\n},"));
        add("ui group corner S", two_points(ALL_REGIONS), action("点击 S 点"), 2,
            ui_head + s("touch.tap(60, 80)\n\tend,\n},"));
        add("ui group corner X", two_points(ALL_REGIONS), action("点击 X 点"), 2,
            ui_head + s("touch.tap(10, 20)\n\tend,\n},"));
        add("ui group corner C", two_points(ALL_REGIONS), action("点击 C 点"), 2,
            ui_head + s("touch.tap(300, 400)\n\tend,\n},"));
        add("ui group custom code", two_points(), action("执行自定义代码"), 2,
            ui_head + s("local ui = type(self.group) == 'table' and self.group[1] or "
                        "self;touch.tap(ui[#ui][1], ui[#ui][2])\n\tend,\n},"));
        // Custom code is inserted verbatim, keeping its own newline and tab even with
        // newline_format off; the group rows keep padding because space_padding is still on.
        add("ui group custom code keeps its line breaks", two_points(),
            {{s("vykdo_action"), s("执行自定义代码")},
             {s("vykdo_custom_code"), s("local a = 1\n\tprint(a)")},
             {s("newline_format"), false}},
            2,
            s("{name = '__UI_20261214083012__', group = {\n\t\t{{  100,  200, 0xFF0000},"
              "{   90,  250, 0x00FF00},},\n\t},\n\trun = function(self, index, parent)"
              "\n\t\tlocal a = 1\n\tprint(a)\n\tend,\n},"));
        // An action outside the choices yields an empty run body.
        add("ui group unknown action", two_points(), action("别的"), 2,
            ui_head + s("\n\tend,\n},"));

        add("colour test", two_points(), defaults, 3,
            s("if (screen.is_colors({\n\t{ 100,  200, 0xFF0000 },\n\t{  90,  250, 0x00FF00 },\n"
              "}, 90)) then"));
        // Rule 3 always prints plain colours, even in offset mode.
        add("colour test ignores offset mode", two_points(), offset, 3,
            s("if (screen.is_colors({\n\t{ 100,  200, 0xFF0000 },\n\t{  90,  250, 0x00FF00 },\n"
              "}, 90)) then"));
        // A real similarity of 85.7 is truncated to 85.
        add("colour test truncates a real similarity", points({{1, 2, 0x000001}}),
            {{s("similarity"), 85.7}}, 3,
            s("if (screen.is_colors({\n\t{   1,    2, 0x000001 },\n}, 85)) then"));
        // Text holding a whole number with surrounding spaces reads as 75, whereas the text 85.7
        // is rejected in the error test.
        add("colour test reads a whole-number text", points({{1, 2, 0x000001}}),
            {{s("similarity"), s(" 75 ")}}, 3,
            s("if (screen.is_colors({\n\t{   1,    2, 0x000001 },\n}, 75)) then"));

        add("absolute search", two_points(), defaults, 4,
            s("x, y = screen.find_color({\n{ 100,  200, 0xFF0000 },\n{  90,  250, 0x00FF00 },\n"
              "}, 90)"));
        // The region suffix prints X then C, each padded to width 4.
        add("absolute search in a region", two_points(XC_REGION), defaults, 4,
            s("x, y = screen.find_color({\n{ 100,  200, 0xFF0000 },\n{  90,  250, 0x00FF00 },\n"
              "}, 90,   10,   20,  300,  400)"));
        // In offset mode the region follows the table directly, with no similarity.
        add("absolute search offset mode in a region", two_points(XC_REGION), offset, 4,
            s("x, y = screen.find_color({\n{ 100,  200, {0xFF0000, 0x101010} },\n"
              "{  90,  250, {0x00FF00, 0x101010} },\n},   10,   20,  300,  400)"));
        // The suffix appears even when only C differs from the origin.
        add("region suffix when only C is off the origin",
            points({{1, 2, 0x000001}}, {ORIGIN, ORIGIN, ORIGIN, {5, 0}}), defaults, 4,
            s("x, y = screen.find_color({\n{   1,    2, 0x000001 },\n}, 90,    0,    0,    5,"
              "    0)"));

        // The first point becomes (0, 0) and the others are offsets from it: (90 - 100, 250 - 200)
        // gives (-10, 50).
        add("relative search", two_points(), defaults, 5,
            s("x, y = screen.find_color({\n\t{   0,    0, 0xFF0000 },\n\t{ -10,   50, 0x00FF00 },\n"
              "}, 90)"));
        add("relative search offset mode", two_points(), offset, 5,
            s("x, y = screen.find_color({\n\t{   0,    0, {0xFF0000, 0x101010} },\n"
              "\t{ -10,   50, 0x00FF00 },\n})"));
        // (40 - 100, 150 - 200) gives (-60, -50), and (1100 - 100, 205 - 200) gives (1000, 5).
        add("relative search negative offsets in a region",
            points({{100, 200, 0x010203}, {40, 150, 0x0A0B0C}, {1100, 205, 0xFFFFFF}}, XC_REGION),
            defaults, 5,
            s("x, y = screen.find_color({\n\t{   0,    0, 0x010203 },\n\t{ -60,  -50, 0x0A0B0C },"
              "\n\t{1000,    5, 0xFFFFFF },\n}, 90,   10,   20,  300,  400)"));

        // No 32-bit wrap: 2147483647 - (-5) is 2147483652, and -2147483648 - 2147483647 is
        // -4294967295.
        add("relative search across the whole int range",
            points({{-5, 2147483647, 0x000001}, {2147483647, -2147483647 - 1, 0x000002}}), defaults,
            5,
            s("x, y = screen.find_color({\n\t{   0,    0, 0x000001 },\n"
              "\t{2147483652, -4294967295, 0x000002 },\n}, 90)"));

        // The region comes from X and C; the language is inserted as stored, quotes included.
        add("text recognition", two_points(XC_REGION), defaults, 6,
            s("txt, info = screen.ocr_text(10, 20, 300, 400, \"zh-Hans\")"));
        // Text recognition needs only a region, not points.
        add("text recognition with another language and no points",
            points({}, {ORIGIN, ORIGIN, ORIGIN, {5, 5}}), {{s("ocr_language"), s("\"en-US\"")}}, 6,
            s("txt, info = screen.ocr_text(0, 0, 5, 5, \"en-US\")"));
        // Without a region, X and C are both at the origin, so the rule returns a hint instead of
        // code.
        add("text recognition without region", two_points(), defaults, 6,
            s("ocr_text: 请使用 [Ctrl+左键] 选择区域"), false);
        // A region where X and C share a y coordinate is rejected.
        add("text recognition with a flat region",
            points({{1, 2, 3}}, {ORIGIN, ORIGIN, {10, 20}, {300, 20}}), defaults, 6,
            s("ocr_text: 请使用 [Ctrl+左键] 选择区域"), false);
        // A region where C lies left of X is rejected.
        add("text recognition with C left of X",
            points({{1, 2, 3}}, {ORIGIN, ORIGIN, {10, 20}, {5, 400}}), defaults, 6,
            s("ocr_text: 请使用 [Ctrl+左键] 选择区域"), false);

        // Image search reads A and S, and the image data and rectangle placeholders stay literal.
        add("image search", two_points({{10, 20}, {5, 40}, ORIGIN, ORIGIN}), defaults, 7,
            s("x, y = screen.find_image( -- TL: 10, 20 | BR: 5, 40\n\"__IMAGE_DATA_HEX__\"\n, 95, "
              "__RECT__)"));
        add("image search without region", two_points(), defaults, 7,
            s("find_image: 请使用 [Shift+左键] 选择图片区域"), false);
        // A negative x for A is rejected.
        add("image search with A left of the image",
            two_points({{-1, 20}, {5, 40}, ORIGIN, ORIGIN}), defaults, 7,
            s("find_image: 请使用 [Shift+左键] 选择图片区域"), false);
        // A and S on the same row are rejected.
        add("image search with a flat region", two_points({{1, 20}, {5, 20}, ORIGIN, ORIGIN}),
            defaults, 7, s("find_image: 请使用 [Shift+左键] 选择图片区域"), false);

        // Rule 8 is always the crop hint, with or without regions or points.
        add("crop hint", two_points(ALL_REGIONS), defaults, 8,
            s("使用 [Shift+左键] 选择区域\n> 双击此行裁剪小图片 <"), false);

        // Each point-based rule returns its own hint for an empty list, mostly prefixed with the
        // rule's name.
        add("no points: table", empty, defaults, 0, s("{}: 至少需要取 1 个点色"), false);
        add("no points: lines", empty, defaults, 1, s("至少需要取 1 个点色"), false);
        add("no points: ui group", empty, defaults, 2, s("VYKDo: 至少需要取 1 个点色"), false);
        add("no points: colour test", empty, defaults, 3, s("is_colors: 至少需要取 1 个点色"),
            false);
        add("no points: absolute search", empty, defaults, 4, s("find_color: 至少需要取 1 个点色"),
            false);
        add("no points: relative search", empty, defaults, 5, s("find_color: 至少需要取 1 个点色"),
            false);
        add("no points: crop hint", empty, defaults, 8,
            s("使用 [Shift+左键] 选择区域\n> 双击此行裁剪小图片 <"), false);
        // The empty-list hint is chosen before the offset is parsed, so zz never reports an error.
        add("no points: hints win over a bad offset", empty, {{s("color_offset"), s("zz")}}, 0,
            s("{}: 至少需要取 1 个点色"), false);
    }
    void rules()
    {
        QFETCH(PosList, poslist);
        QFETCH(QVariantMap, options);
        QFETCH(int, rule);
        QFETCH(QString, expected);
        QFETCH(bool, is_code);
        // There are always nine results, and each one's index equals its position.
        const QList<ScriptResult> results = xy_format(options)->generate_scripts(poslist);
        QCOMPARE(results.size(), 9);
        QCOMPARE(results.at(rule).code, expected);
        QCOMPARE(results.at(rule).index, rule);
        if (is_code) {
            // Only rows marked as code are compiled.
            const QString error = lua_compile_error(as_chunk(rule, results.at(rule).code));
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    void setting_errors_stay_in_their_rules_data()
    {
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<QString>("message");
        const QString similarity = s("Error: similarity is not a whole number: ");
        const QString offset = s("Error: color_offset is not a hexadecimal number: ");
        // A text similarity fails rules 3, 4 and 5, the rules that print it.
        QTest::newRow("similarity text") << QVariantMap{{s("similarity"), s("abc")}}
                                         << QList<int>{3, 4, 5} << similarity + s("'abc'");
        // The text 85.7 set directly is rejected as not whole, unlike the real 85.7, which is
        // truncated.
        QTest::newRow("similarity fraction text")
            << QVariantMap{{s("similarity"), s("85.7")}} << QList<int>{3, 4, 5}
            << similarity + s("'85.7'");
        // In offset mode rules 4 and 5 print no similarity, so only rule 3 fails.
        QTest::newRow("similarity text in offset mode")
            << QVariantMap{{s("similarity"), s("abc")}, {s("color_offset_mode"), true}}
            << QList<int>{3} << similarity + s("'abc'");
        // An offset error appears in rules 0, 1, 4 and 5 even with offset mode off; the other
        // rules stay free of it.
        QTest::newRow("offset not hexadecimal") << QVariantMap{{s("color_offset"), s("xyz")}}
                                                << QList<int>{0, 1, 4, 5} << offset + s("'xyz'");
        QTest::newRow("offset negative") << QVariantMap{{s("color_offset"), s("-10")}}
                                         << QList<int>{0, 1, 4, 5} << offset + s("'-10'");
        // An empty value and a bare prefix both leave no digits to parse.
        QTest::newRow("offset empty") << QVariantMap{{s("color_offset"), QString()}}
                                      << QList<int>{0, 1, 4, 5} << offset + s("''");
        QTest::newRow("offset bare prefix") << QVariantMap{{s("color_offset"), s("0x")}}
                                            << QList<int>{0, 1, 4, 5} << offset + s("'0x'");
        // Seventeen hex digits need more than 64 bits.
        QTest::newRow("offset too large")
            << QVariantMap{{s("color_offset"), s("1FFFFFFFFFFFFFFFF")}} << QList<int>{0, 1, 4, 5}
            << offset + s("'1FFFFFFFFFFFFFFFF'");
    }
    void setting_errors_stay_in_their_rules()
    {
        QFETCH(QVariantMap, options);
        QFETCH(QList<int>, failing);
        QFETCH(QString, message);
        const QList<ScriptResult> results =
            xy_format(options)->generate_scripts(two_points(ALL_REGIONS));
        QCOMPARE(results.size(), 9);
        for (int rule = 0; rule < results.size(); ++rule) {
            const QString &code = results.at(rule).code;
            if (failing.contains(rule))
                QCOMPARE(code, message);
            else
                QVERIFY2(!code.startsWith(QLatin1String("Error: ")), qPrintable(code));
        }
    }

    void code_compiles_for_every_option_combination()
    {
        const QStringList actions = XYColorFormat().settings_rules().at(5).options.value();
        // A single point at the origin, two points with all regions, and three points with only X
        // and C set, so that list has A equal to S.
        const QList<PosList> lists{
            points({{0, 0, 0x000000}}, ALL_REGIONS),
            two_points(ALL_REGIONS),
            points({{500, 500, 0xABCDEF}, {1, 999, 0x000001}, {1200, 3, 0xFEDCBA}}, XC_REGION),
        };
        int checked = 0;
        // Bit 1 sets newline_format, bit 2 space_padding and bit 4 color_offset_mode: eight
        // layouts in all.
        for (int combo = 0; combo < 8; ++combo) {
            const bool lines = combo & 1;
            const bool spaces = combo & 2;
            const bool offset = combo & 4;
            for (const QString &act : actions) {
                const auto format = xy_format({{s("newline_format"), lines},
                                               {s("space_padding"), spaces},
                                               {s("color_offset_mode"), offset},
                                               {s("vykdo_action"), act}});
                for (const PosList &list : lists) {
                    const QList<ScriptResult> results = format->generate_scripts(list);
                    // Rule 8 is left out because it is always a hint.
                    for (int rule = 0; rule < 8; ++rule) {
                        const QString code = results.at(rule).code;
                        // In the third list A and S are both the origin, so image search returns a
                        // hint and is skipped.
                        if (rule == 7 && list.a == list.s)
                            continue;
                        const QString error = lua_compile_error(as_chunk(rule, code));
                        QVERIFY2(error.isEmpty(),
                                 qPrintable(code + QStringLiteral(" -> ") + error));
                        // Rule 2 is excluded because its header always has newlines and tabs, and
                        // rules 6 and 7 because their fixed texts contain spaces.
                        const bool layout_applies =
                            rule == 0 || rule == 1 || rule == 3 || rule == 4 || rule == 5;
                        if (layout_applies && !lines)
                            QVERIFY2(!code.contains(QLatin1Char('\n')) &&
                                         !code.contains(QLatin1Char('\t')),
                                     qPrintable(code));
                        // With padding off, not a single space may remain.
                        if (layout_applies && !spaces)
                            QVERIFY2(!code.contains(QLatin1Char(' ')), qPrintable(code));
                        ++checked;
                    }
                }
            }
        }
        // 8 layouts × 7 actions × 3 lists × 8 rules is 1344, minus the 56 skipped image-search
        // cases of the third list.
        QCOMPARE(checked, 8 * 7 * 3 * 8 - 8 * 7);
    }

    void single_point_texts_data()
    {
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("multi");
        // format_multi adds one more leading space than format_single and, with line breaks on, a
        // trailing newline.
        QTest::newRow("defaults") << QVariantMap() << s(" 100,  200, 0xFF0000 ")
                                  << s("  100,  200, 0xFF0000 \n");
        // Without padding both texts lose every space; format_multi still ends in a newline.
        QTest::newRow("without spaces") << QVariantMap{{s("space_padding"), false}}
                                        << s("100,200,0xFF0000") << s("100,200,0xFF0000\n");
        QTest::newRow("without line breaks")
            << QVariantMap{{s("newline_format"), false}} << s(" 100,  200, 0xFF0000 ")
            << s("  100,  200, 0xFF0000 ");
    }
    void single_point_texts()
    {
        QFETCH(QVariantMap, options);
        QFETCH(QString, single);
        QFETCH(QString, multi);
        const auto format = xy_format(options);
        const PosColor pos = PosColor::from_xy_rgb(100, 200, 0xFF0000);
        QCOMPARE(format->format_single(pos, PosList()), single);
        QCOMPARE(format->format_multi(pos, PosList()), multi);
    }
};

QTEST_GUILESS_MAIN(TestXYColorFormat)
#include "test_xy_color_format.moc"
