/*
 * Tests log_text::prepare, which turns a log message into display text, and log_text::cap, which
 * cuts it. prepare lays out a message that parses as JSON with two-space indents, member order
 * kept and non-ASCII escapes written as characters; anything else, JSON too deep to parse
 * included, keeps its text and only gets backslash escapes for newline, tab and carriage return
 * turned into those characters. cap keeps the given number of characters and appends a note
 * counting the UTF-8 bytes left out. prepare also caps its result at MAX_LINE_CHARS.
 */
#include "common/test_support.h"
#include "core/log_text.h"

#include <QtTest>

class TestLogText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void prepared_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain text") << QStringLiteral("hello") << QStringLiteral("hello");
        // Parsed JSON is written with two-space indents, one member per line.
        QTest::newRow("object with one member")
            << QStringLiteral(R"({"a":1})") << QStringLiteral("{\n  \"a\": 1\n}");
        QTest::newRow("members keep their order, nesting indents by two")
            << QStringLiteral(R"({"z": [1, {"y": true}], "a": null})")
            << QStringLiteral("{\n  \"z\": [\n    1,\n    {\n      \"y\": true\n    }\n  ],\n"
                              "  \"a\": null\n}");
        // An empty object and array are written as {} and [] even when the source had space
        // inside.
        QTest::newRow("empty containers stay on their line")
            << QStringLiteral(R"([{}, [ ]])") << QStringLiteral("[\n  {},\n  []\n]");
        QTest::newRow("non-ASCII escapes become characters")
            << QStringLiteral(R"({"k":"\u4e2d\u6587 \ud83d\ude00"})")
            << QStringLiteral("{\n  \"k\": \"中文 😀\"\n}");
        QTest::newRow("punctuation inside strings is text")
            << QStringLiteral(R"(["a,b:{c}"])") << QStringLiteral("[\n  \"a,b:{c}\"\n]");
        QTest::newRow("an escaped newline in JSON becomes a line break")
            << QStringLiteral(R"(["x\ny"])") << QStringLiteral("[\n  \"x\ny\"\n]");
        // A leading bracket alone does not make a message JSON; it must parse, otherwise the text
        // is kept.
        QTest::newRow("opens with [ but does not close")
            << QStringLiteral("[INFO] started") << QStringLiteral("[INFO] started");
        QTest::newRow("brackets that are not JSON")
            << QStringLiteral("[not json]") << QStringLiteral("[not json]");
        QTest::newRow("too deep for the parser stays as it came")
            << QString(3000, QLatin1Char('[')) + QString(3000, QLatin1Char(']'))
            << QString(3000, QLatin1Char('[')) + QString(3000, QLatin1Char(']'));
        QTest::newRow("backslash n is a line break")
            << QStringLiteral(R"(a\nb)") << QStringLiteral("a\nb");
        // An escaped backslash is read first, so a doubled backslash yields one backslash and the
        // n after it stays a letter.
        QTest::newRow("doubled backslash then n")
            << QStringLiteral(R"(a\\nb)") << QStringLiteral(R"(a\nb)");
        QTest::newRow("tab and carriage return")
            << QStringLiteral(R"(a\tb\rc)") << QStringLiteral("a\tb\rc");
        // Three backslashes: the first pair gives one backslash, and the third with the n gives a
        // line break.
        QTest::newRow("three backslashes then n")
            << QStringLiteral(R"(a\\\n)") << QStringLiteral("a\\\n");
        // Escapes other than n, t and r, and a lone backslash at the end, are kept as they are.
        QTest::newRow("other escapes and a trailing backslash stay")
            << QStringLiteral(R"(C:\path\x\)") << QStringLiteral(R"(C:\path\x\)");
    }

    void prepared()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(log_text::prepare(message), shown);
    }

    void capped_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<qsizetype>("max");
        QTest::addColumn<QString>("shown");
        QTest::newRow("short enough") << QStringLiteral("abcdef") << qsizetype(6)
                                      << QStringLiteral("abcdef");
        QTest::newRow("ASCII rest counted in bytes")
            << QStringLiteral("abcdefgh") << qsizetype(3) << QStringLiteral("abc …(5 字节已省略)");
        QTest::newRow("Chinese rest is three bytes a character")
            << QStringLiteral("ab中文字") << qsizetype(2) << QStringLiteral("ab …(9 字节已省略)");
        // The emoji is one character of two halves: the cut never splits it.
        QTest::newRow("a pair at the cut goes whole")
            << QStringLiteral("a😀b") << qsizetype(2) << QStringLiteral("a …(5 字节已省略)");
        // A view cuts again what the store kept cut: the note counts everything left out.
        QTest::newRow("a cut line cut again")
            << QStringLiteral("abcdef …(10 字节已省略)") << qsizetype(2)
            << QStringLiteral("ab …(14 字节已省略)");
    }
    void capped()
    {
        QFETCH(QString, message);
        QFETCH(qsizetype, max);
        QTEST(log_text::cap(message, max), "shown");
    }

    void a_huge_line_is_cut_before_it_is_laid_out()
    {
        // 4 MiB of ASCII, so the characters left out equal the bytes left out.
        const QString huge = QString(4 * 1024 * 1024, QLatin1Char('A'));
        const QString shown = log_text::prepare(huge);
        QVERIFY(shown.startsWith(QString(log_text::MAX_LINE_CHARS, QLatin1Char('A'))));
        QCOMPARE(shown.mid(log_text::MAX_LINE_CHARS),
                 QStringLiteral(" …(%1 字节已省略)").arg(huge.size() - log_text::MAX_LINE_CHARS));
    }

    void deep_json_does_not_grow_past_the_cap()
    {
        // Valid JSON whose layout would indent every one of its lines by up to 2000 spaces.
        QString deep;
        for (int i = 0; i < 30; ++i)
            deep += QString(1000, QLatin1Char('[')) + QString(1000, QLatin1Char(']')) +
                    QLatin1Char(',');
        // Drops the last comma and wraps the 30 groups in one array, so the nesting reaches 1001
        // levels.
        deep = QLatin1Char('[') + deep.chopped(1) + QLatin1Char(']');
        const QString shown = log_text::prepare(deep);
        // The 40 extra units leave room for the omission note after the cap.
        QVERIFY2(shown.size() <= log_text::MAX_LINE_CHARS + 40, qPrintable(QString::number(shown.size())));
    }
};

QTEST_GUILESS_MAIN(TestLogText)
#include "test_log_text.moc"
