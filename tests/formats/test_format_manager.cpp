/*
 * Checks how FormatManager builds, selects, replaces and persists its list of output formats. Each
 * test makes a fresh manager and calls discover with a Discovery callable that yields formats, is
 * empty, or throws. When discovery yields no usable named format, the two built-ins X, Y, Color
 * and VYK-Bin-Dict are registered instead. The selected name and each format's settings go through
 * the shared config(), which init clears before every test function. Several tests call reopen to
 * reload config from disk and check a round trip through the stored text, while signal spies count
 * the manager's notifications.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "format_fixtures.h"
#include "formats/format_manager.h"
#include "formats/xy_color_format.h"

#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

namespace {

// Builds a QString from a UTF-8 literal; every expected name, setting key and message in this file
// passes through it.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// The built-in names in the order the fallback registers them; the fallback tests expect get_names
// to equal exactly {XY, VYK}.
const QString XY = s("X, Y, Color");
const QString VYK = s("VYK-Bin-Dict");

// A scripted-looking format: a name, one text setting and one number setting.
class NamedFormat : public CustomFormat
{
public:
    // init_config runs only after m_name is set; the restart test relies on word and count being
    // readable and writable through get_config and set_config right after construction.
    explicit NamedFormat(const QString &name) : m_name(name) { init_config(); }
    QString name() const override { return m_name; }
    QString description() const override { return m_name; }
    // One text and one number setting, so the restart test can check that each comes back from the
    // store with its own type.
    QList<SettingRule> settings_rules() const override
    {
        return {SettingRule::make(s("word"), s("Word"), SettingType::STRING, s("hello")),
                SettingRule::make(s("count"), s("Count"), SettingType::NUMBER, 3)};
    }
    // Output is never inspected here; only the name matters to the manager.
    QString format_single(const PosColor &, const PosList &) const override { return m_name; }

private:
    QString m_name;
};

// An empty name gives a format the manager treats as unusable, as the mode 2 row of the fallback
// test shows.
FormatManager::FormatPtr named(const char *name)
{
    return std::make_shared<NamedFormat>(s(name));
}

// Captures the list by value, so every call of the returned Discovery yields the same shared
// format objects.
FormatManager::Discovery yielding(QList<FormatManager::FormatPtr> formats)
{
    return [formats] { return formats; };
}

} // namespace

class TestFormatManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Isolation is set up once for the class; init then clears config before each test function so
    // a stored selection or setting cannot leak into the next test.
    void initTestCase() { test_support::isolate(); }
    void init() { config().clear(); }

    void falls_back_to_the_built_ins_data()
    {
        QTest::addColumn<int>("mode");
        // Mode 0 leaves the Discovery default-constructed, so the manager has nothing to call.
        QTest::newRow("no discovery installed") << 0;
        QTest::newRow("discovery finds nothing") << 1;
        // A nullptr and a format with an empty name are both skipped, leaving nothing usable.
        QTest::newRow("discovery finds only unnamed formats") << 2;
        QTest::newRow("discovery fails as a whole") << 3;
    }
    void falls_back_to_the_built_ins()
    {
        QFETCH(int, mode);
        FormatManager::Discovery discovery;
        if (mode == 1)
            discovery = yielding({});
        if (mode == 2)
            discovery = yielding({nullptr, named("")});
        if (mode == 3) {
            // The manager must catch the exception and log a warning that ends with the
            // exception's text; ignoreMessage makes the test fail if that exact warning is not
            // emitted.
            discovery = []() -> QList<FormatManager::FormatPtr> {
                throw std::runtime_error("folder unreadable");
            };
            QTest::ignoreMessage(QtWarningMsg,
                                 "[FormatManager] 加载 Lua 格式失败: folder unreadable");
        }
        FormatManager manager;
        manager.discover(discovery);
        // Every mode ends in the same state: both built-ins in order, with X, Y, Color current.
        QCOMPARE(manager.get_names(), QStringList({XY, VYK}));
        QVERIFY(manager.current());
        QCOMPARE(manager.current()->name(), XY);
        // Checks the registered object is a real XYColorFormat, not just something carrying its
        // name.
        QVERIFY(dynamic_cast<XYColorFormat *>(manager.get(XY).get()));
    }

    void discovered_formats_replace_the_built_ins()
    {
        // Two distinct objects with the same name, to see which one the manager keeps.
        const auto first_a = named("A");
        const auto second_a = named("A");
        // One info line per non-null format in discovery order, so A is logged twice and the
        // nullptr logs nothing.
        QTest::ignoreMessage(QtInfoMsg, "[FormatManager] 加载 Lua 格式: A");
        QTest::ignoreMessage(QtInfoMsg, "[FormatManager] 加载 Lua 格式: B");
        QTest::ignoreMessage(QtInfoMsg, "[FormatManager] 加载 Lua 格式: A");
        FormatManager manager;
        manager.discover(yielding({first_a, named("B"), nullptr, second_a}));
        // The later A replaces the earlier one in the earlier one's slot, so the order stays A, B;
        // the built-ins are absent because discovery found usable formats.
        QCOMPARE(manager.get_names(), QStringList({s("A"), s("B")}));
        QCOMPARE(manager.get(s("A")), second_a);
        QCOMPARE(manager.get(XY), nullptr);
        // Nothing stored and no "X, Y, Color" among them: the first discovered is current.
        QCOMPARE(manager.current(), second_a);
    }

    void restores_the_selected_format_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("current");
        QTest::newRow("nothing stored") << QString() << XY;
        QTest::newRow("second built-in") << VYK << VYK;
        QTest::newRow("unknown name") << s("gone") << XY;
    }
    void restores_the_selected_format()
    {
        QFETCH(QString, stored);
        QFETCH(QString, current);
        if (!stored.isEmpty())
            config().set_selected_format(stored);
        FormatManager manager;
        // An empty Discovery, as in mode 0, so only the built-ins are registered.
        manager.discover({});
        QCOMPARE(manager.current()->name(), current);
        // When nothing was stored, the chosen fallback is written back as X, Y, Color; an unknown
        // stored name is left as it was rather than overwritten.
        QCOMPARE(config().selected_format(), stored.isEmpty() ? XY : stored);
    }

    void set_current()
    {
        FormatManager manager;
        manager.discover({});
        QSignalSpy changed(&manager, &FormatManager::current_format_changed);

        // An unknown name returns false and leaves the current format, the stored setting and the
        // signal untouched.
        QVERIFY(!manager.set_current(s("nope")));
        QCOMPARE(manager.current()->name(), XY);
        QVERIFY(!config().settings().contains(s("Options/SelectedCustomFormat")));
        QCOMPARE(changed.count(), 0);

        QVERIFY(manager.set_current(VYK));
        QCOMPARE(manager.current()->name(), VYK);
        // A successful switch stores the name under Options/SelectedCustomFormat and emits
        // current_format_changed once, carrying the new name.
        QCOMPARE(config().get(s("Options"), s("SelectedCustomFormat")), QVariant(VYK));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toString(), VYK);
    }

    void register_replaces_in_place_and_keeps_current()
    {
        FormatManager manager;
        QSignalSpy registered(&manager, &FormatManager::format_registered);
        // Without discover nothing is registered, so there is no current format.
        QCOMPARE(manager.current(), nullptr);
        manager.register_format(named("A"));
        manager.register_format(named("B"));
        // A nullptr is ignored and not counted, which is why registered ends at 3 (A, B and the
        // replacement).
        manager.register_format(nullptr);
        // The first format registered becomes current, and registering B does not change that.
        QCOMPARE(manager.current()->name(), s("A"));
        const auto replacement = named("A");
        // Same name as an existing entry: the replacement takes index 0, and because the replaced
        // object was current, current now points at the replacement.
        manager.register_format(replacement);
        QCOMPARE(manager.get_names(), QStringList({s("A"), s("B")}));
        QCOMPARE(manager.get_all().first(), replacement);
        QCOMPARE(manager.current(), replacement);
        QCOMPARE(registered.count(), 3);
    }

    void unregister()
    {
        FormatManager manager;
        manager.discover(yielding({named("A"), named("B"), named("C")}));
        QVERIFY(manager.set_current(s("B")));
        QSignalSpy changed(&manager, &FormatManager::current_format_changed);

        // Removing an unknown name returns false and changes nothing.
        QVERIFY(!manager.unregister(s("missing")));
        // Removing a format that is not current leaves the current one in place and emits nothing.
        QVERIFY(manager.unregister(s("C")));
        QCOMPARE(manager.current()->name(), s("B"));
        // Removing the current format makes the first remaining one current, here A.
        QVERIFY(manager.unregister(s("B")));
        QCOMPARE(manager.current()->name(), s("A"));
        QVERIFY(manager.unregister(s("A")));
        // Removing the last format leaves no current one; the second signal carries an empty
        // string, giving two emissions in all (B to A, then A to none).
        QCOMPARE(manager.current(), nullptr);
        QVERIFY(manager.get_names().isEmpty());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), QString());
    }

    // Values go to disk and come back as the text-only store gives them; each must come back
    // with its setting's type, and a value that fits no number stays text so its rules report it.
    void stored_values_keep_their_type_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");
        const auto text = [](const char *value) { return QVariant(s(value)); };
        // With nothing stored, the slider reads its rule default of 90.
        QTest::newRow("nothing stored") << s("similarity") << QVariant() << QVariant(90);
        QTest::newRow("slider integer") << s("similarity") << QVariant(75) << QVariant(75);
        // Leading whitespace is trimmed and the text parses as an integer.
        QTest::newRow("slider integer as text") << s("similarity") << text(" 75") << QVariant(75);
        QTest::newRow("slider real") << s("similarity") << QVariant(85.7) << QVariant(85.7);
        // A fractional text becomes a real number here; truncation happens only when a rule prints
        // it.
        QTest::newRow("slider real as text") << s("similarity") << text("85.7") << QVariant(85.7);
        QTest::newRow("slider text") << s("similarity") << text("abc") << text("abc");
        QTest::newRow("boolean false") << s("space_padding") << QVariant(false) << QVariant(false);
        QTest::newRow("boolean false as text")
            << s("space_padding") << text("false") << QVariant(false);
        QTest::newRow("boolean true as text")
            << s("color_offset_mode") << text("true") << QVariant(true);
        // Yes is accepted as true regardless of case, while unrecognised text such as on reads as
        // false.
        QTest::newRow("boolean yes") << s("color_offset_mode") << text("Yes") << QVariant(true);
        QTest::newRow("boolean other text") << s("space_padding") << text("on") << QVariant(false);
        // A text setting keeps digits as text, even when an integer was stored.
        QTest::newRow("number in a text setting")
            << s("color_offset") << QVariant(123456) << text("123456");
        QTest::newRow("digits in a text setting")
            << s("color_offset") << text("202020") << text("202020");
        // Quotes inside a text value are kept as they are.
        QTest::newRow("text setting") << s("ocr_language") << text("\"en\"") << text("\"en\"");
        QTest::newRow("choice") << s("vykdo_action") << text("点击 A 点") << text("点击 A 点");
    }
    void stored_values_keep_their_type()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        // Only rows with a value write one; reopen forces a reload so the manager sees what the
        // text store gives back.
        if (stored.isValid())
            config().set_format_config(XY, key, stored);
        config().reopen();

        FormatManager manager;
        manager.discover({});
        const QVariant value = manager.get(XY)->get_config(key);
        // The type is compared first, so a value with the right content but the wrong type fails
        // the row.
        QCOMPARE(value.typeId(), expected.typeId());
        QCOMPARE(value, expected);
    }

    void loaded_similarity_reaches_the_rules_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("tail");
        // Read from disk, the text 85.7 becomes the real 85.7, and rule 3 (screen.is_colors)
        // truncates it to 85.
        QTest::newRow("real as text") << QVariant(s("85.7")) << s("}, 85)) then");
        // Text that fits no number stays text, so rule 3 prints its error instead of code.
        QTest::newRow("text") << QVariant(s("abc"))
                              << s("Error: similarity is not a whole number: 'abc'");
    }
    void loaded_similarity_reaches_the_rules()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, tail);
        config().set_format_config(XY, s("similarity"), stored);
        config().reopen();
        FormatManager manager;
        manager.discover({});
        const QList<ScriptResult> results =
            manager.get(XY)->generate_scripts(format_fixtures::two_points());
        QVERIFY2(results.at(3).code.endsWith(tail), qPrintable(results.at(3).code));
        // Rule 6 (text recognition) does not read similarity, so the error stays out of it.
        QVERIFY(!results.at(6).code.startsWith(QLatin1String("Error: ")));
    }

    void saved_configuration_survives_a_restart()
    {
        {
            FormatManager manager;
            manager.discover(yielding({named("Lua one")}));
            QSignalSpy saved(&manager, &FormatManager::format_config_saved);
            const auto format = manager.get(s("Lua one"));
            format->set_config(s("word"), s("bye"));
            format->set_config(s("count"), 12);
            // Saving writes the format's values to the config section named CF_ plus the format
            // name, checked after reopen, and emits format_config_saved once with the name.
            manager.save_format_config(*format);
            QCOMPARE(saved.count(), 1);
            QCOMPARE(saved.at(0).at(0).toString(), s("Lua one"));
        }
        config().reopen();
        QCOMPARE(config().get(s("CF_Lua one"), s("word")).toString(), s("bye"));

        FormatManager manager;
        // The rediscovered object starts with the defaults hello and 3, so bye and 12 can only
        // come from the store.
        manager.discover(yielding({named("Lua one")}));
        const auto format = manager.get(s("Lua one"));
        QCOMPARE(format->get_config(s("word")), QVariant(s("bye")));
        // count comes back as the number 12 rather than text, matching its NUMBER setting type.
        QCOMPARE(format->get_config(s("count")), QVariant(12));
    }

    void process_wide_instance()
    {
        // Both accessors return the same process-wide manager, which already holds the built-ins
        // and has a current format.
        FormatManager &first = get_format_manager();
        QCOMPARE(&FormatManager::get_instance(), &first);
        QCOMPARE(&get_format_manager(), &first);
        QVERIFY(first.get_names().contains(XY));
        QVERIFY(first.current());
    }
};

QTEST_GUILESS_MAIN(TestFormatManager)
#include "test_format_manager.moc"
