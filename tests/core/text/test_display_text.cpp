/*
 * Tests display_text, which turns arbitrary text into a one-line form fit to show: control
 * characters, the line separator and bidi overrides become visible escapes, and text over the
 * limit is cut with an ellipsis. The limit counts UTF-16 units of the escaped output, so each
 * escape uses several, and a surrogate pair is never split.
 */
#include "common/test_support.h"
#include "core/display_text.h"

#include <QtTest>

class TestDisplayText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void shown_safely_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("Pixel 7") << 64 << QStringLiteral("Pixel 7");
        QTest::newRow("wide characters") << QStringLiteral("小米手机") << 64
                                         << QStringLiteral("小米手机");
        QTest::newRow("line breaks and tabs")
            << QStringLiteral("a\nb\r\tc") << 64 << QStringLiteral("a\\nb\\r\\tc");
        QTest::newRow("bell and delete") << QStringLiteral("x\x07y\x7f") << 64
                                         << QStringLiteral("x\\x07y\\x7f");
        QTest::newRow("bidi override") << QStringLiteral("evil\u202Etxt.exe") << 64
                                       << QStringLiteral("evil\\u{202E}txt.exe");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << 64
                                        << QStringLiteral("a\\u{2028}b");
        QTest::newRow("cut with ellipsis") << QStringLiteral("abcdefgh") << 5
                                           << QStringLiteral("abcde…");
        QTest::newRow("exactly the limit") << QStringLiteral("abcde") << 5
                                           << QStringLiteral("abcde");
        // With a limit of 4, "ab" plus the two-unit escape of the newline fills it, so "cd" is
        // cut.
        QTest::newRow("an escape counts its length")
            << QStringLiteral("ab\ncd") << 4 << QStringLiteral("ab\\n…");
        // Limit 4: "a" and the first emoji take three units; the second emoji would need two more,
        // so the cut comes before it rather than inside it.
        QTest::newRow("surrogate pair stays whole")
            << QStringLiteral("a😀😀b") << 4 << QStringLiteral("a😀…");
        // A 100000-character input keeps only its first 64 characters followed by U+2026.
        QTest::newRow("thousands of characters")
            << QString(100000, QLatin1Char('n')) << 64
            << QString(64, QLatin1Char('n')) + QChar(0x2026);
    }
    void shown_safely()
    {
        QFETCH(QString, text);
        QFETCH(int, max);
        QTEST(display_text(text, max), "shown");
    }
};

QTEST_GUILESS_MAIN(TestDisplayText)
#include "test_display_text.moc"
