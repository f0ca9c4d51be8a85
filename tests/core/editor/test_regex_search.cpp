/*
 * Tests a regex search over UTF-8 bytes: forward, backward and anchored searches, listing every
 * match, patterns that fail to compile, the step bound that makes a search give up, and expansion
 * of replacement text. A Pattern is built from the pattern text and a case flag, and each search
 * returns a Match whose start and end are byte offsets, with end exclusive. gave_up() reports on
 * the most recent search only.
 */
#include "core/editor/regex_search.h"

#include <QtTest>

using regex_search::Match;
using regex_search::Pattern;

namespace {

// "start-end" of a match, "-" for none.
QString where(const std::optional<Match> &m)
{
    // E.g. a match over bytes 4 to 6 reads "4-6".
    return m ? QStringLiteral("%1-%2").arg(m->start).arg(m->end) : QStringLiteral("-");
}

} // namespace

class TestRegexSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Positions are bytes of the UTF-8 text, as the editor counts them.
    void finds_forward_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("case_sensitive");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("found");
        const QString text = QStringLiteral("abc XY tab (last) X1\nline two tab\n");
        QTest::newRow("alternation") << text << "XY|tab" << true << 0 << "4-6";
        // From 5, the XY at 4 no longer counts because it begins before from.
        QTest::newRow("alternation from the middle") << text << "XY|tab" << true << 5 << "7-10";
        // The leftmost match wins over alternative order: tab at 7 comes before last at 12.
        QTest::newRow("group of alternatives") << text << "(last|tab)" << true << 0 << "7-10";
        QTest::newRow("counted repeat") << text << "X.{1}" << true << 0 << "4-6";
        QTest::newRow("counted repeat later") << text << "X.{1}" << true << 5 << "18-20";
        // ^ also matches after a newline, not only at the start of the text.
        QTest::newRow("line anchors") << text << "^line" << true << 0 << "21-25";
        // The tab at 7 is not followed by a line end, so the second tab is found.
        QTest::newRow("end of a line") << text << "tab$" << true << 0 << "30-33";
        QTest::newRow("case folded") << text << "xy" << false << 0 << "4-6";
        QTest::newRow("case kept") << text << "xy" << true << 0 << "-";
        // "-- " is 3 bytes and each Han letter 3 more, so tab starts at byte 10, not at character
        // 6.
        QTest::newRow("after chinese") << QStringLiteral("-- 中文 tab") << "t.b" << true << 0
                                       << "10-13";
        QTest::newRow("none") << text << "zz+" << true << 0 << "-";
    }
    void finds_forward()
    {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, case_sensitive);
        QFETCH(int, from);
        QFETCH(QString, found);
        const QByteArray utf8 = text.toUtf8();
        const Pattern p(pattern, case_sensitive);
        QVERIFY(p.is_valid());
        QCOMPARE(where(p.find_forward(utf8, from)), found);
    }

    void finds_backward_and_at_a_place()
    {
        const QByteArray utf8 = QByteArrayLiteral("tab x tab y tab");
        const Pattern p(QStringLiteral("t(a)b"), true);
        // Matches start at 0, 6 and 12; searching back from 12 finds the one before it, not the
        // one at 12.
        QCOMPARE(where(p.find_backward(utf8, 12)), QStringLiteral("6-9"));
        QCOMPARE(where(p.find_backward(utf8, 6)), QStringLiteral("0-3"));
        QCOMPARE(where(p.find_backward(utf8, 0)), QStringLiteral("-"));
        // match_at only takes a match that begins exactly at the given place.
        QCOMPARE(where(p.match_at(utf8, 6)), QStringLiteral("6-9"));
        QCOMPARE(where(p.match_at(utf8, 5)), QStringLiteral("-"));
        // captures holds the whole match first, then each group.
        QCOMPARE(p.match_at(utf8, 6)->captures, (QStringList{"tab", "a"}));
    }

    void finds_all_without_standing_still()
    {
        // x* matches 0-2. The empty match at 2, right after that one, is skipped, then 3-4
        // follows, and the empty match at 4 is skipped the same way.
        const QByteArray utf8 = QByteArrayLiteral("xx-x");
        QStringList found;
        for (const Match &m : Pattern(QStringLiteral("x*"), true).find_all(utf8))
            found << QStringLiteral("%1-%2").arg(m.start).arg(m.end);
        // An empty match where a match just ended is not a second one.
        QCOMPARE(found, (QStringList{"0-2", "3-4"}));
    }

    void patterns_that_do_not_compile_say_so_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("open group") << "(";
        QTest::newRow("open class") << "[a-";
        QTest::newRow("nothing to repeat") << "*x";
    }
    void patterns_that_do_not_compile_say_so()
    {
        QFETCH(QString, pattern);
        const Pattern p(pattern, true);
        QVERIFY(!p.is_valid());
        QVERIFY(!p.error().isEmpty());
        // A pattern that failed to compile finds nothing, whatever the text.
        QVERIFY(!p.find_forward("((([a-", 0));
        QVERIFY(p.find_all("((([a-").isEmpty());
    }

    // A line of 300,000 characters is searched with patterns that run the whole line. Patterns
    // that cost the engine a run along the line at every place of it take longer than a search
    // may: they give up, and say so.
    void long_lines_are_searched_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("found");
        QTest::addColumn<bool>("gave_up");
        QTest::newRow("any run then a word") << ".*end" << "0-300003" << false;
        QTest::newRow("alternation repeated") << "(w|x)+" << "0-300000" << false;
        QTest::newRow("alternation repeated, no group") << "(?:w|x)+end" << "0-300003" << false;
        // The lone z after the newline would match with no repeats, yet the search gives up first
        // and reports none.
        QTest::newRow("a run at every place, then a letter far off") << "(w|x)*z" << "-" << true;
        // w+ is tried from every w and never meets a line end, because "end" follows the run.
        QTest::newRow("a run at every place, never at a line end") << "w+$" << "-" << true;
    }
    void long_lines_are_searched()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, found);
        QFETCH(bool, gave_up);
        // 300,000 w, then "end" at 300000-300003, a newline, and z at 300004.
        const QByteArray utf8 = QByteArray(300000, 'w') + "end\nz";
        const Pattern p(pattern, true);
        QCOMPARE(where(p.find_forward(utf8, 0)), found);
        QCOMPARE(p.gave_up(), gave_up);
    }

    // A search that runs into the engine's step bound says it gave up: its "nothing" is not a
    // "nothing found", and a later search starts afresh.
    void a_search_past_the_bounds_gives_up()
    {
        // (x+x+)+ can split the run of x in very many ways before failing at "!", which uses up
        // the step bound.
        const QByteArray utf8 = QByteArray(40, 'x') + "!y";
        const Pattern p(QStringLiteral("(x+x+)+y"), true);
        QVERIFY(p.is_valid());
        QVERIFY(!p.find_forward(utf8, 0));
        QVERIFY(p.gave_up());
        QVERIFY(p.find_all(utf8).isEmpty());
        QVERIFY(p.gave_up());
        QVERIFY(!p.find_backward(utf8, utf8.size()));
        QVERIFY(p.gave_up());
        // A short text matches at once and clears gave_up.
        QCOMPARE(where(p.find_forward("xxy", 0)), QStringLiteral("0-3"));
        QVERIFY(!p.gave_up());
    }

    void expands_replacements_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::newRow("groups") << "\\2=\\1" << "b=a";
        QTest::newRow("whole match") << "[\\0]" << "[ab]";
        // No capture has index 3, and the reference expands to nothing.
        QTest::newRow("group that did not take part") << "<\\3>" << "<>";
        // The C++ text reads \\n\n\t: a doubled backslash gives one backslash, \n a newline and \t
        // a tab.
        QTest::newRow("escapes") << "\\\\n\\n\\t" << "\\n\n\t";
        // An unknown escape and a trailing backslash are kept as written.
        QTest::newRow("other backslashes stay") << "\\q\\" << "\\q\\";
        QTest::newRow("plain") << "x" << "x";
    }
    void expands_replacements()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        // The captures in match order are the whole match ab, group 1 a and group 2 b.
        QCOMPARE(regex_search::expand_replacement(replacement, {"ab", "a", "b"}), result);
    }
};

QTEST_GUILESS_MAIN(TestRegexSearch)
#include "test_regex_search.moc"
