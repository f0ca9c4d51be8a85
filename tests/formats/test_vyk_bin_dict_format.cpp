/*
 * Checks VykBinDictFormat: its name and description, its ten settings with bounds and choices, and
 * its two script rules. Rule 0 is a findColors point dictionary and rule 1 is the full call code
 * that wraps it. In the dictionary the first point keeps absolute coordinates and every later
 * point is its offset from the first, as the rule rows show. Generated Lua is compiled with
 * lua_compile_error. A comparison test shows that layout settings and the colour offset leave the
 * output unchanged.
 */
#include "common/test_support.h"
#include "format_fixtures.h"
#include "formats/vyk_bin_dict_format.h"
#include "lua_syntax.h"

#include <QtTest>

using format_fixtures::points;
using format_fixtures::two_points;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Builds the exact text rule 1 must produce: the dictionary assigned to colors, a findColors call
// with the integer similarity over the whole screen, and the found and not-found branches.
QString call_around(const QString &dictionary, int similarity)
{
    return s("local colors = ") + dictionary + s("\n\nlocal x, y = findColors(colors, ") +
           QString::number(similarity) +
           s(", {0, 0, screen.w, screen.h})\nif x ~= -1 then\n    -- 找到了\n"
             "    print(\"Found at:\", x, y)\nelse\n    -- 没找到\n    print(\"Not found\")\nend");
}

} // namespace

class TestVykBinDictFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void names_and_rules()
    {
        const VykBinDictFormat format;
        QCOMPARE(format.name(), s("VYK-Bin-Dict"));
        QCOMPARE(format.description(), s("Zendrix 二进制找色字典格式"));
        const QList<ScriptRule> rules = format.script_rules();
        QCOMPARE(rules.size(), 2);
        QCOMPARE(rules.at(0).description, s("findColors 参数"));
        QCOMPARE(rules.at(1).description, s("完整调用代码"));
        // A single point prints as x, y and the colour as 0x followed by six upper-case hex
        // digits.
        QCOMPARE(format.format_single(PosColor::from_xy_rgb(7, 8, 0x00AB00), PosList()),
                 s("{7, 8, 0x00AB00}"));
    }

    void settings_rules_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("def");
        QTest::addColumn<QString>("description");
        const auto add = [](int position, const char *key, const char *label, SettingType type,
                            const QVariant &def, const char *description) {
            // Each row is named after its setting key, so a failure points straight at the
            // setting.
            QTest::newRow(key) << position << s(key) << s(label) << int(type) << def
                               << s(description);
        };
        add(0, "space_padding", "空格补齐", SettingType::BOOLEAN, false, "使用空格对齐");
        add(1, "newline_format", "换行格式", SettingType::BOOLEAN, true, "每个颜色点换行");
        add(2, "white_background", "白色背景", SettingType::BOOLEAN, false, "使用白色背景");
        add(3, "color_offset", "预设色偏", SettingType::STRING, s("101010"), "默认颜色偏差值");
        add(4, "similarity", "预设相似度", SettingType::SLIDER, 90, "颜色匹配相似度阈值");
        add(5, "similarity_algorithm", "颜色相似度算法", SettingType::SELECT, s("VYK 预设"),
            "颜色相似度计算算法");
        add(6, "ocr_language", "预设 OCR 语言", SettingType::STRING, s("\"zh-Hans\""),
            "OCR 识别语言");
        add(7, "binarize_params", "二值化预览参数", SettingType::STRING, QString(),
            "二值化预览参数");
        add(8, "save_image_path", "储存小图片的路径", SettingType::STRING,
            s("Application Support/VYKColorPicker"), "保存图片的路径");
        add(9, "save_code_template", "储存小图片后，生成代码到剪...", SettingType::STRING,
            s("file(VYK_RES_PATH..\"/#FILENAME#\");"), "保存图片后生成的代码模板");
    }
    void settings_rules()
    {
        QFETCH(int, position);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, type);
        QFETCH(QVariant, def);
        QFETCH(QString, description);
        const VykBinDictFormat format;
        const QList<SettingRule> rules = format.settings_rules();
        QCOMPARE(rules.size(), 10);
        const SettingRule &rule = rules.at(position);
        QCOMPARE(rule.key, key);
        QCOMPARE(rule.label, label);
        QCOMPARE(int(rule.type), type);
        QCOMPARE(rule.default_value, def);
        QCOMPARE(rule.description, description);
        // With nothing set, get_config returns the rule's default value.
        QCOMPARE(format.get_config(key), def);
    }

    void choices_and_bounds()
    {
        const QList<SettingRule> rules = VykBinDictFormat().settings_rules();
        // The similarity slider runs from 50 to 100 in steps of 1.
        QCOMPARE(rules.at(4).min_value, std::optional<double>(50));
        QCOMPARE(rules.at(4).max_value, std::optional<double>(100));
        QCOMPARE(rules.at(4).step, std::optional<double>(1));
        QCOMPARE(rules.at(5).options,
                 std::optional<QStringList>({s("VYK 预设"), s("RGB 差值"), s("HSV 差值")}));
    }

    void rules_data()
    {
        QTest::addColumn<PosList>("poslist");
        QTest::addColumn<QVariantMap>("options");
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("call");
        // The second point (90, 250) minus the first (100, 200) gives the offset {-10, 50}.
        const QString two = s("{\n    {100, 200, 0xFF0000},\n    {-10, 50, 0x00FF00},\n}");
        QTest::newRow("two points") << two_points() << QVariantMap() << two << call_around(two, 90);
        QTest::newRow("one point")
            << points({{3, 4, 0x0000FF}}) << QVariantMap() << s("{\n    {3, 4, 0x0000FF},\n}")
            << call_around(s("{\n    {3, 4, 0x0000FF},\n}"), 90);
        // (0, 2010) minus (1000, 10) gives (-1000, 2000); the similarity 77.9 is truncated to 77
        // in the call.
        QTest::newRow("negative and wide offsets")
            << points({{1000, 10, 0x010101}, {0, 2010, 0x020202}})
            << QVariantMap{{s("similarity"), 77.9}}
            << s("{\n    {1000, 10, 0x010101},\n    {-1000, 2000, 0x020202},\n}")
            << call_around(s("{\n    {1000, 10, 0x010101},\n    {-1000, 2000, 0x020202},\n}"), 77);
        // Offsets are computed wider than int: 2147483647 minus -2147483648 is 4294967295, and -5
        // minus 5 is -10.
        const QString extreme = s("{\n    {-2147483648, 5, 0x000001},\n"
                                  "    {4294967295, -10, 0x000002},\n}");
        QTest::newRow("offsets across the whole int range")
            << points({{-2147483647 - 1, 5, 0x000001}, {2147483647, -5, 0x000002}}) << QVariantMap()
            << extreme << call_around(extreme, 90);
        // With no points, both rules return hint texts instead of code.
        QTest::newRow("no points") << PosList() << QVariantMap() << s("{}: 至少需要取 1 个点色")
                                   << s("-- 至少需要取 1 个点色");
        // A non-numeric similarity leaves the dictionary intact; only the call rule reports the
        // error.
        QTest::newRow("similarity not a number")
            << two_points() << QVariantMap{{s("similarity"), s("high")}} << two
            << s("Error: similarity is not a whole number: 'high'");
    }
    void rules()
    {
        QFETCH(PosList, poslist);
        QFETCH(QVariantMap, options);
        QFETCH(QString, dictionary);
        QFETCH(QString, call);
        VykBinDictFormat format;
        // An empty options map keeps every default.
        format.set_all_config(options);
        const QList<ScriptResult> results = format.generate_scripts(poslist);
        QCOMPARE(results.size(), 2);
        QCOMPARE(results.at(0).code, dictionary);
        QCOMPARE(results.at(1).code, call);
        // Compilation is skipped for an empty list, whose results are hints; the dictionary is
        // compiled as an assignment, and the call only when it is not an error message.
        if (!poslist.isEmpty()) {
            QString error = lua_compile_error(s("local t = ") + results.at(0).code);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            if (!call.startsWith(QLatin1String("Error: "))) {
                error = lua_compile_error(results.at(1).code);
                QVERIFY2(error.isEmpty(), qPrintable(error));
            }
        }
    }

    void layout_options_change_nothing_data()
    {
        QTest::addColumn<QVariantMap>("options");
        QTest::newRow("space padding") << QVariantMap{{s("space_padding"), true}};
        QTest::newRow("no line breaks") << QVariantMap{{s("newline_format"), false}};
        // Even the invalid offset zz produces no error, because the output matches the default
        // format's exactly.
        QTest::newRow("white background and bad offset")
            << QVariantMap{{s("white_background"), true}, {s("color_offset"), s("zz")}};
    }
    void layout_options_change_nothing()
    {
        QFETCH(QVariantMap, options);
        const PosList list = points({{5, 6, 0x123456}, {7, 1, 0x654321}});
        const VykBinDictFormat plain;
        VykBinDictFormat changed;
        changed.set_all_config(options);
        // Each rule's text from the changed format must equal the default format's.
        const QList<ScriptResult> expected = plain.generate_scripts(list);
        const QList<ScriptResult> actual = changed.generate_scripts(list);
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < actual.size(); ++i)
            QCOMPARE(actual.at(i).code, expected.at(i).code);
    }
};

QTEST_GUILESS_MAIN(TestVykBinDictFormat)
#include "test_vyk_bin_dict_format.moc"
