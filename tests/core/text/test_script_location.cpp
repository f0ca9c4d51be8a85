/*
 * Tests find_script_location, which looks for the first "name.lua:line:" reference in a message
 * and returns its file text, the bare name, the line and where the match starts and how long it
 * is. Found cases check that start and length cover exactly the file, a colon and the line number;
 * not-found cases show the forms the search refuses.
 */
#include "common/test_support.h"
#include "core/script_location.h"

#include <QtTest>

class TestScriptLocation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void found_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("start");
        QTest::newRow("device path")
            << QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/main.lua:10: attempt")
            << QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/main.lua")
            << QStringLiteral("main.lua") << 10 << 0;
        // The match begins after "error: ", at index 7, and the name has no folder, so file and
        // name are equal.
        QTest::newRow("bare name after text")
            << QStringLiteral("error: main.lua:3: x") << QStringLiteral("main.lua")
            << QStringLiteral("main.lua") << 3 << 7;
        QTest::newRow("Chinese name") << QStringLiteral("脚本.lua:7: 出错")
                                      << QStringLiteral("脚本.lua") << QStringLiteral("脚本.lua")
                                      << 7 << 0;
        // Only the first reference is returned, even when a later one is valid too.
        QTest::newRow("the first of two")
            << QStringLiteral("a.lua:1: in b.lua:2:") << QStringLiteral("a.lua")
            << QStringLiteral("a.lua") << 1 << 0;
    }
    void found()
    {
        QFETCH(QString, text);
        const std::optional<ScriptLocation> location = find_script_location(text);
        QVERIFY(location);
        QTEST(location->file, "file");
        QTEST(location->name, "name");
        QTEST(location->line, "line");
        QTEST(int(location->start), "start");
        QCOMPARE(text.mid(location->start, location->length),
                 location->file + QLatin1Char(':') + QString::number(location->line));
    }

    void not_found_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no line") << QStringLiteral("main.lua: missing");
        // The line number must be followed by its own colon.
        QTest::newRow("line without its colon") << QStringLiteral("main.lua:12 text");
        QTest::newRow("line 0") << QStringLiteral("main.lua:0: x");
        QTest::newRow("another extension") << QStringLiteral("main.luac:3: x");
        QTest::newRow("chunk name in quotes") << QStringLiteral(R"([string "x"]:1: y)");
        // Only the start of the text is searched, so a reference after 5000 spaces is not found.
        QTest::newRow("past the searched part")
            << QString(5000, QLatin1Char(' ')) + QStringLiteral("main.lua:1: x");
    }
    void not_found()
    {
        QFETCH(QString, text);
        QVERIFY(!find_script_location(text));
    }
};

QTEST_GUILESS_MAIN(TestScriptLocation)
#include "test_script_location.moc"
