/*
 * Exercises the CustomFormat base class through ProbeFormat, a subclass whose rules and settings
 * each test passes in. The tests cover the setting type name round trip and script generation that
 * keeps going past a failing rule. They also check that configuration starts at defaults and
 * merges, the fixed-width mouse-track texts, and the double-click and menu hooks looked up by rule
 * index. generate_scripts turns each rule into a ScriptResult that carries the code, its position
 * and the rule itself, and every generation uses the configuration current at call time.
 */
#include "common/test_support.h"
#include "data/pos_list.h"
#include "format_fixtures.h"
#include "formats/custom_format.h"
#include "formats/format_error.h"

#include <QtTest>

#include <stdexcept>

namespace {

// A format whose rules and settings the test decides.
class ProbeFormat : public CustomFormat
{
public:
    explicit ProbeFormat(QList<ScriptRule> rules = {}, QList<SettingRule> settings = {})
        : m_rules(std::move(rules)), m_settings(std::move(settings))
    {
        // Runs after m_settings is filled; the configuration test shows that the defaults from
        // these settings are in place straight after construction.
        init_config();
    }

    QString name() const override { return QStringLiteral("probe"); }
    QString description() const override { return QStringLiteral("probe format"); }
    QList<SettingRule> settings_rules() const override { return m_settings; }
    QList<ScriptRule> script_rules() const override { return m_rules; }
    QString format_single(const PosColor &pos, const PosList &) const override
    {
        // Returns "single" and the x value, so mouse_track_texts can check that format_multi gives
        // the same text.
        return QStringLiteral("single %1").arg(pos.x);
    }

private:
    QList<ScriptRule> m_rules;
    QList<SettingRule> m_settings;
};

// The maker ignores points and configuration and returns the captured text; the menu slot is
// std::nullopt.
ScriptRule rule_returning(const QString &text, const QString &description = {})
{
    return {[text](const PosList &, const FormatConfig &) { return text; },
            {},
            std::nullopt,
            description};
}

} // namespace

class TestCustomFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void setting_type_values_round_trip_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("string") << int(SettingType::STRING) << QStringLiteral("string");
        QTest::newRow("number") << int(SettingType::NUMBER) << QStringLiteral("number");
        QTest::newRow("boolean") << int(SettingType::BOOLEAN) << QStringLiteral("boolean");
        QTest::newRow("select") << int(SettingType::SELECT) << QStringLiteral("select");
        QTest::newRow("slider") << int(SettingType::SLIDER) << QStringLiteral("slider");
    }
    void setting_type_values_round_trip()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        // Each SettingType maps to its lower-case name and back.
        QCOMPARE(setting_type_value(SettingType(type)), value);
        QCOMPARE(setting_type_from_value(value), std::optional<SettingType>(SettingType(type)));
        // The upper-case spelling is rejected, so lookup is case-sensitive.
        QCOMPARE(setting_type_from_value(value.toUpper()), std::nullopt);
    }

    void no_rules_generate_nothing()
    {
        const ProbeFormat format;
        // With no rules the result is empty even though points are given.
        QVERIFY(format.generate_scripts(format_fixtures::two_points()).isEmpty());
    }

    void failing_maker_does_not_stop_the_others_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("expected");
        // Rows 0 to 2 throw a FormatError, a std::exception and an int. Each error is reported as
        // its message after "Error: ", and the int as "unknown failure". Row 3 removes the maker.
        QTest::newRow("format error") << 0 << QStringLiteral("Error: bad offset");
        QTest::newRow("standard exception") << 1 << QStringLiteral("Error: out of range");
        QTest::newRow("foreign throw") << 2 << QStringLiteral("Error: unknown failure");
        QTest::newRow("rule without maker") << 3 << QStringLiteral("Error: rule has no maker");
    }
    void failing_maker_does_not_stop_the_others()
    {
        QFETCH(int, failure);
        QFETCH(QString, expected);
        ScriptRule failing{[failure](const PosList &, const FormatConfig &) -> QString {
                               if (failure == 0)
                                   throw FormatError(QStringLiteral("bad offset"));
                               if (failure == 1)
                                   throw std::out_of_range("out of range");
                               throw 42;
                           },
                           {},
                           std::nullopt,
                           QStringLiteral("second")};
        // Row 3 drops the maker from the same rule, so that row checks a missing maker rather than
        // a throw.
        if (failure == 3)
            failing.maker = nullptr;
        const ProbeFormat format(
            {rule_returning(QStringLiteral("one"), QStringLiteral("first")), failing,
             rule_returning(QStringLiteral("three"), QStringLiteral("third"))});

        const QList<ScriptResult> results = format.generate_scripts(format_fixtures::two_points());
        // The failure fills only its own slot; the rules before and after it still produce their
        // text, in order.
        QCOMPARE(results.size(), 3);
        QCOMPARE(results.at(0).code, QStringLiteral("one"));
        QCOMPARE(results.at(1).code, expected);
        QCOMPARE(results.at(2).code, QStringLiteral("three"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(results.at(i).index, i);
        // Each result carries its rule, so the description follows the result even for the failing
        // rule.
        QCOMPARE(results.at(0).rule.description, QStringLiteral("first"));
        QCOMPARE(results.at(1).rule.description, QStringLiteral("second"));
        QCOMPARE(results.at(2).rule.description, QStringLiteral("third"));
    }

    void makers_see_points_and_current_configuration()
    {
        const SettingRule mode = SettingRule::make(QStringLiteral("mode"), QStringLiteral("Mode"),
                                                   SettingType::STRING, QStringLiteral("plain"));
        ScriptRule echo{[](const PosList &poslist, const FormatConfig &config) {
                            // Prints the mode and the point count, e.g. "plain:2" for the two
                            // fixture points.
                            return config.value(QStringLiteral("mode")).toString() +
                                   QStringLiteral(":%1").arg(poslist.size());
                        },
                        {},
                        std::nullopt,
                        {}};
        ProbeFormat format({echo}, {mode});
        QCOMPARE(format.generate_scripts(format_fixtures::two_points()).at(0).code,
                 QStringLiteral("plain:2"));
        // Generation reads the configuration at call time, so this change shows in the next result
        // as "fancy:0".
        format.set_config(QStringLiteral("mode"), QStringLiteral("fancy"));
        QCOMPARE(format.generate_scripts(PosList()).at(0).code, QStringLiteral("fancy:0"));
    }

    void configuration_starts_at_defaults_and_merges()
    {
        const QList<SettingRule> settings{
            SettingRule::make(QStringLiteral("a"), QStringLiteral("A"), SettingType::NUMBER, 3),
            SettingRule::make(QStringLiteral("b"), QStringLiteral("B"), SettingType::BOOLEAN, true),
        };
        ProbeFormat format({}, settings);
        // Construction fills the configuration from the defaults: a = 3 and b = true.
        QCOMPARE(format.get_all_config(),
                 (FormatConfig{{QStringLiteral("a"), 3}, {QStringLiteral("b"), true}}));
        // A missing key gives the fallback passed in, or an invalid QVariant when none is given.
        QCOMPARE(format.get_config(QStringLiteral("missing"), QStringLiteral("fallback")),
                 QVariant(QStringLiteral("fallback")));
        QCOMPARE(format.get_config(QStringLiteral("missing")), QVariant());

        // Merges rather than replaces: b is overwritten, a keeps its default, and the key extra,
        // which has no setting, is still stored.
        format.set_all_config({{QStringLiteral("b"), false}, {QStringLiteral("extra"), 7}});
        QCOMPARE(format.get_config(QStringLiteral("a")), QVariant(3));
        QCOMPARE(format.get_config(QStringLiteral("b")), QVariant(false));
        QCOMPARE(format.get_config(QStringLiteral("extra")), QVariant(7));

        // get_all_config hands back a separate map, so editing it leaves the format's a at 3.
        FormatConfig copy = format.get_all_config();
        copy[QStringLiteral("a")] = 99;
        QCOMPARE(format.get_config(QStringLiteral("a")), QVariant(3));
    }

    void mouse_track_texts_data()
    {
        QTest::addColumn<PosColor>("pos");
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<QString>("bottom");
        // Zoom text pads x to 4 and y to 3 characters; the bottom text pads both to 4. The colour
        // is 6 upper-case hex digits, and 0x0A0B0C splits into the channels 10, 11 and 12.
        QTest::newRow("small point") << PosColor::from_xy_rgb(5, 12, 0x0A0B0C)
                                     << QStringLiteral("(   5,  12):0x0A0B0C:( 10, 11, 12)")
                                     << QStringLiteral("XY: (   5,   12)      Color: 0x0A0B0C"
                                                       "      RGB: ( 10,  11,  12)");
        // 12345 is wider than the padding and is printed in full, widening the text.
        QTest::newRow("wide coordinates") << PosColor::from_xy_rgb(12345, 0, 0xFFFFFF)
                                          << QStringLiteral("(12345,   0):0xFFFFFF:(255,255,255)")
                                          << QStringLiteral("XY: (12345,    0)      Color: 0xFFFFFF"
                                                            "      RGB: (255, 255, 255)");
        // A default PosColor prints -1 for its coordinates and channels and 0x000000 for its
        // colour.
        QTest::newRow("undefined point")
            << PosColor() << QStringLiteral("(  -1,  -1):0x000000:( -1, -1, -1)")
            << QStringLiteral("XY: (  -1,   -1)      Color: 0x000000"
                              "      RGB: ( -1,  -1,  -1)");
    }
    void mouse_track_texts()
    {
        QFETCH(PosColor, pos);
        QFETCH(QString, zoom);
        QFETCH(QString, bottom);
        const ProbeFormat format;
        QCOMPARE(format.format_mouse_track_zoom(pos), zoom);
        QCOMPARE(format.format_mouse_track_bottom(pos), bottom);
        // For this format, format_multi gives the same text as format_single.
        QCOMPARE(format.format_multi(pos, PosList()), format.format_single(pos, PosList()));
    }

    void double_click_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<QString>>("expected");
        // Indexes -1 and 3 fall outside the three rules, and rule 0 has no hook; all of these
        // answer std::nullopt without calling anything.
        QTest::newRow("before the rules") << -1 << std::optional<QString>();
        QTest::newRow("past the rules") << 3 << std::optional<QString>();
        QTest::newRow("rule without hook") << 0 << std::optional<QString>();
        QTest::newRow("hook answers") << 1 << std::optional<QString>(QStringLiteral("code|2|v|2"));
        // A hook that throws also answers std::nullopt, after logging a warning.
        QTest::newRow("hook throws") << 2 << std::optional<QString>();
    }
    void double_click()
    {
        QFETCH(int, index);
        QFETCH(std::optional<QString>, expected);
        int calls = 0;
        ScriptRule answering = rule_returning(QStringLiteral("x"));
        // Joins the arguments as code|number|k|count. For index 1 the hook gets number 2, one more
        // than the index, giving "code|2|v|2".
        answering.double_click = [&calls](const QString &code, int number, const PosList &poslist,
                                          const FormatConfig &config) -> std::optional<QString> {
            ++calls;
            return QStringLiteral("%1|%2|%3|%4")
                .arg(code)
                .arg(number)
                .arg(config.value(QStringLiteral("k")).toString())
                .arg(poslist.size());
        };
        ScriptRule throwing = rule_returning(QStringLiteral("y"));
        throwing.double_click = [&calls](const QString &, int, const PosList &,
                                         const FormatConfig &) -> std::optional<QString> {
            ++calls;
            throw FormatError(QStringLiteral("broken"));
        };
        const QList<SettingRule> settings{SettingRule::make(
            QStringLiteral("k"), QStringLiteral("K"), SettingType::STRING, QStringLiteral("v"))};
        const ProbeFormat format({rule_returning(QStringLiteral("z")), answering, throwing},
                                 settings);
        if (index == 2)
            QTest::ignoreMessage(QtWarningMsg, "[ERROR] double_click: broken");

        QCOMPARE(format.on_rule_double_click(index, QStringLiteral("code"),
                                             format_fixtures::two_points()),
                 expected);
        // calls counts the hook runs; only indexes 1 and 2 reach a hook.
        QCOMPARE(calls, index == 1 || index == 2 ? 1 : 0);
    }

    void rule_menu()
    {
        bool ran = false;
        ScriptRule with_menu = rule_returning(QStringLiteral("m"));
        // A single menu item holding a name, an action that sets ran, and a description.
        with_menu.menu = QList<MenuItem>{
            {QStringLiteral("复制"),
             [&ran](const QString &, int, const PosList &, const FormatConfig &) { ran = true; },
             QStringLiteral("copy it")}};
        const ProbeFormat format({rule_returning(QStringLiteral("plain")), with_menu});

        // -1 and 2 lie outside the two rules, and rule 0 has no menu, so all three answer
        // std::nullopt.
        QCOMPARE(format.get_rule_menu(-1), std::nullopt);
        QCOMPARE(format.get_rule_menu(2), std::nullopt);
        QCOMPARE(format.get_rule_menu(0), std::nullopt);
        const std::optional<QList<MenuItem>> menu = format.get_rule_menu(1);
        QVERIFY(menu.has_value());
        QCOMPARE(menu->size(), 1);
        QCOMPARE(menu->at(0).name, QStringLiteral("复制"));
        // Running the returned action sets ran, which shows the item still holds a working
        // callable that captured ran by reference.
        menu->at(0).action(QStringLiteral("m"), 2, PosList(), FormatConfig());
        QVERIFY(ran);
    }
};

// The moc include is needed because the Q_OBJECT test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCustomFormat)
#include "test_custom_format.moc"
