/*
 * Tests the settings wrapper returned by config(): where its store lives, the defaults its
 * accessors give for missing keys, how get_bool, get_int and get_float convert each kind of stored
 * value, the "CF_" group used per format, and what survives a reopen and a clear. initTestCase
 * isolates the store once under the test folder, and init clears it before every test function and
 * every data row, so each case starts with no keys and rows never inherit values. Data-driven
 * cases write one raw value with set and read it back through the typed getter.
 */
#include "common/test_support.h"
#include "core/config.h"

#include <QDir>
#include <QtTest>

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void init() { config().clear(); }

    void store_lives_in_the_test_folder()
    {
        config().set_int(QStringLiteral("Singleton"), QStringLiteral("port"), 1234);
        // sync forces the value out to the store so it has a file whose name can be checked.
        config().sync();
        const QString file = config().settings().fileName();
        QVERIFY2(file.startsWith(test_support::temp_root()), qPrintable(file));
        // The store path must also not begin with the home folder followed by a "/../" segment.
        QVERIFY(!file.startsWith(QDir::homePath() + QStringLiteral("/../")));
    }

    void defaults_when_absent()
    {
        // With nothing stored each typed getter returns the default passed in, and a plain get
        // returns an invalid QVariant.
        QCOMPARE(config().get_int(QStringLiteral("Singleton"), QStringLiteral("port"), 46998),
                 46998);
        QCOMPARE(
            config().get_bool(QStringLiteral("Screenshots"), QStringLiteral("needSave"), false),
            false);
        QCOMPARE(config().get(QStringLiteral("No"), QStringLiteral("where")), QVariant());
        // The named accessors carry their own defaults; changing one of them has to be matched
        // here.
        QCOMPARE(config().singleton_port(), 46998);
        QCOMPARE(config().log_mode(), QStringLiteral("websocket"));
        QCOMPARE(config().log_show_timestamp(), true);
        QCOMPARE(config().selected_format(), QStringLiteral("X, Y, Color"));
        QCOMPARE(config().theme(), QStringLiteral("system"));
        QCOMPARE(config().editor_font(), QStringLiteral("Menlo"));
        QCOMPARE(config().editor_font_size(), 12);
        QCOMPARE(config().default_zoom(), 1.0);
        QCOMPARE(config().screenshot_save_path(), QDir::homePath());
    }

    // get_bool reads text case-insensitively: "Yes", "TRUE" and "1" are true, while any other
    // text, "on" and the empty string included, is false rather than the default. Stored ints and
    // lists are not converted at all and give the default, so int 1 with default false reads
    // false.
    void get_bool_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("def");
        QTest::addColumn<bool>("expected");
        QTest::newRow("bool true") << QVariant(true) << false << true;
        QTest::newRow("bool false") << QVariant(false) << true << false;
        QTest::newRow("text Yes") << QVariant(QStringLiteral("Yes")) << false << true;
        QTest::newRow("text TRUE") << QVariant(QStringLiteral("TRUE")) << false << true;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << false << true;
        QTest::newRow("text on") << QVariant(QStringLiteral("on")) << true << false;
        QTest::newRow("text empty") << QVariant(QString()) << true << false;
        QTest::newRow("int 1 gives default") << QVariant(1) << false << false;
        QTest::newRow("int 0 gives default") << QVariant(0) << true << true;
        QTest::newRow("list gives default")
            << QVariant(QStringList{QStringLiteral("true")}) << true << true;
    }
    void get_bool()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, def);
        QFETCH(bool, expected);
        config().set(QStringLiteral("S"), QStringLiteral("b"), stored);
        QCOMPARE(config().get_bool(QStringLiteral("S"), QStringLiteral("b"), def), expected);
    }

    // get_int trims text and takes whole numbers only; fractions, words, text past the int range,
    // floats past it and lists give the default -1. Doubles are truncated toward zero, so 12.9
    // gives 12 and -12.9 gives -12, and bool true gives 1.
    void get_int_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("int") << QVariant(42) << 42;
        QTest::newRow("bool true") << QVariant(true) << 1;
        QTest::newRow("padded text") << QVariant(QStringLiteral(" 42 ")) << 42;
        QTest::newRow("negative text") << QVariant(QStringLiteral("-7")) << -7;
        QTest::newRow("fraction text") << QVariant(QStringLiteral("12.5")) << -1;
        QTest::newRow("word") << QVariant(QStringLiteral("abc")) << -1;
        QTest::newRow("float truncates") << QVariant(12.9) << 12;
        QTest::newRow("negative float toward zero") << QVariant(-12.9) << -12;
        QTest::newRow("huge float") << QVariant(1e30) << -1;
        QTest::newRow("overflowing text") << QVariant(QStringLiteral("99999999999")) << -1;
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("1")}) << -1;
    }
    void get_int()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        config().set(QStringLiteral("S"), QStringLiteral("i"), stored);
        QCOMPARE(config().get_int(QStringLiteral("S"), QStringLiteral("i"), -1), expected);
    }

    // Text is trimmed before parsing, and text that parses to NaN is refused like any other bad
    // text, giving the default -1.0.
    void get_float_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("expected");
        QTest::newRow("double") << QVariant(0.25) << 0.25;
        QTest::newRow("int") << QVariant(3) << 3.0;
        QTest::newRow("text") << QVariant(QStringLiteral(" 0.5 ")) << 0.5;
        QTest::newRow("bad text") << QVariant(QStringLiteral("half")) << -1.0;
        QTest::newRow("nan text") << QVariant(QStringLiteral("nan")) << -1.0;
    }
    void get_float()
    {
        QFETCH(QVariant, stored);
        QFETCH(double, expected);
        config().set(QStringLiteral("S"), QStringLiteral("f"), stored);
        QCOMPARE(config().get_float(QStringLiteral("S"), QStringLiteral("f"), -1.0), expected);
    }

    void format_sections()
    {
        // Per-format values go into a group named "CF_" plus the format name, so "X, Y, Color"
        // writes group "CF_X, Y, Color".
        config().set_format_config(QStringLiteral("X, Y, Color"), QStringLiteral("similarity"), 80);
        QCOMPARE(
            config().get(QStringLiteral("CF_X, Y, Color"), QStringLiteral("similarity")).toInt(),
            80);
        // A format with no stored group returns the default passed in, here 5.
        QCOMPARE(config()
                     .get_format_config(QStringLiteral("VYK-Bin-Dict"), QStringLiteral("x"), 5)
                     .toInt(),
                 5);
    }

    void values_survive_a_reload_as_text()
    {
        // The Linux store is an INI file: after a reload every value comes back as text, and the
        // typed reads still give the right kinds.
        config().set_bool(QStringLiteral("Screenshots"), QStringLiteral("needSave"), true);
        config().set_int(QStringLiteral("Editor"), QStringLiteral("fontSize"), 14);
        config().set_float(QStringLiteral("Images"), QStringLiteral("defaultZoom"), 0.25);
        // Writes a list straight through QSettings, outside any group, to see how the INI store
        // brings a list back.
        config().settings().setValue(QStringLiteral("splitterSizes"), QVariantList{500, 700});
        // reopen reads the store again, so the reads below see what the file holds rather than
        // values kept in memory.
        config().reopen();
        QCOMPARE(config().screenshot_need_save(), true);
        QCOMPARE(config().editor_font_size(), 14);
        QCOMPARE(config().default_zoom(), 0.25);
        const QVariantList sizes =
            config().settings().value(QStringLiteral("splitterSizes")).toList();
        QCOMPARE(sizes.size(), 2);
        // Each item of the list comes back as text, so it needs toString before toInt.
        QCOMPARE(sizes.at(1).toString().toInt(), 700);
    }

    void clear_removes_every_key()
    {
        config().set_string(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c"));
        // clear must also remove top-level keys written straight through settings(), not only keys
        // inside groups.
        config().settings().setValue(QStringLiteral("recent_files"),
                                     QStringList{QStringLiteral("x")});
        config().clear();
        QVERIFY(config().settings().allKeys().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
