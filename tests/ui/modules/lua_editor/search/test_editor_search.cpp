/*
 * Checks the editor_search functions against a bare QsciScintilla: find_next and find_prev with
 * case, whole-word and regex options, replace_one, replace_all with group references and empty
 * matches, and goto_line. It also covers patterns that fail to compile or exceed the engine's
 * bounds, and empty or null input. The Fixture turns character offsets into Scintilla byte
 * positions and back, so every expected selection is written in characters, even for multibyte
 * text. Each call returns a SearchOutcome, and its found, error, line, replaced and status fields
 * are compared along with the editor's text, selection and undo history.
 */
#include "common/test_support.h"
#include "ui/modules/lua_editor/editor_search.h"

#include <Qsci/qsciscintilla.h>

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

using editor_search::SearchOutcome;
using editor_search::SearchQuery;
using Range = QPair<int, int>;

namespace {

// An editor holding `text` with a fresh undo history; `selection` as {from, to} character
// offsets of the whole text selects that range, {n, n} puts the cursor at n.
struct Fixture
{
    // Owned by the fixture and shown only by the goto_line test, which checks which lines are on
    // screen.
    QsciScintilla editor;

    // The text is set before the undo buffer is emptied and the save point set, so the starting
    // text is neither undoable nor modified, and later checks of isUndoAvailable and isModified
    // see only what the search did. UTF-8 mode makes multibyte characters span several byte
    // positions, which is what the offset conversions are for.
    explicit Fixture(const QString &text, Range selection = {0, 0})
    {
        editor.setUtf8(true);
        editor.setText(text);
        editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        editor.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT);
        select(selection.first, selection.second);
    }

    // Converts a character offset to a byte position by stepping that many characters from
    // position 0. In UTF-8 a CJK character takes three bytes, so in '中文 ab' character 3 is byte 7.
    long pos(int chars) const
    {
        return editor.SendScintilla(QsciScintillaBase::SCI_POSITIONRELATIVE, 0UL, long(chars));
    }

    // SCI_SETSEL puts the anchor at from and the caret at to; equal offsets give a bare caret.
    void select(int from, int to)
    {
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(pos(from)),
                             pos(to));
    }

    // The selection as character offsets "from-to".
    QString selection() const
    {
        // SCI_COUNTCHARACTERS counts the characters between 0 and a byte position, which undoes
        // pos().
        auto chars = [this](long p) {
            return int(editor.SendScintilla(QsciScintillaBase::SCI_COUNTCHARACTERS, 0UL, p));
        };
        return QStringLiteral("%1-%2")
            .arg(chars(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)))
            .arg(chars(editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)));
    }
};

// The arguments follow SearchQuery's field order: text, case sensitive, whole word, regex.
SearchQuery query(const QString &text, bool cs = false, bool ww = false, bool re = false)
{
    return SearchQuery{text, cs, ww, re};
}

} // namespace

// Lets SearchQuery serve as a QTest data column and be read with QFETCH.
Q_DECLARE_METATYPE(SearchQuery)

class TestEditorSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void find_next_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<SearchQuery>("q");
        QTest::addColumn<QString>("selection"); // empty: not found

        // Character offsets in this text: 'ab' at 0, 'Ab' at 3, 'ab' at 6, 'xab' at 9, 'ab_c' at
        // 13 and 'ab' at 18.
        const QString abc = QStringLiteral("ab Ab ab\nxab ab_c ab");
        // From offset 1, the match at 0 lies behind the cursor and 'Ab' fails the case check, so
        // the next match is 6-8.
        QTest::newRow("from the cursor") << abc << 1 << query("ab", true) << QStringLiteral("6-8");
        // Offset 19 sits inside the last match and no match starts after it, so the search wraps
        // to the first.
        QTest::newRow("wraps at the end") << abc << 19 << query("ab") << QStringLiteral("0-2");
        QTest::newRow("ignoring case") << abc << 1 << query("AB") << QStringLiteral("3-5");
        QTest::newRow("case sensitive") << abc << 1 << query("Ab", true) << QStringLiteral("3-5");
        // From 9, 'xab' and 'ab_c' are rejected because x and _ are word characters, which leaves
        // 18-20.
        QTest::newRow("whole word skips xab and ab_c")
            << abc << 9 << query("ab", false, true) << QStringLiteral("18-20");
        QTest::newRow("regex") << abc << 0 << query("a[b]_c", false, false, true)
                               << QStringLiteral("13-17");
        QTest::newRow("regex groups are bare parentheses")
            << abc << 0 << query("(ab)_", false, false, true) << QStringLiteral("13-16");
        // The second CJK pair is found at character 6, although it starts at byte 10.
        QTest::newRow("counts characters, not bytes")
            << QStringLiteral("中文 ab 中文") << 1 << query("中文") << QStringLiteral("6-8");
        // Offset 2 is the start of line 'b'; the empty match there is skipped and the next line
        // start, 4, is selected.
        QTest::newRow("empty match moves on")
            << QStringLiteral("a\nb\nc") << 2 << query("^", false, false, true)
            << QStringLiteral("4-4");
        QTest::newRow("alternation") << u"abc XY tab (last) X1"_s << 0
                                     << query("XY|tab", true, false, true) << u"4-6"_s;
        // From 5, inside 'XY', the group finds 'tab' at 7 before it reaches 'last'.
        QTest::newRow("group of alternatives") << u"abc XY tab (last) X1"_s << 5
                                               << query("(last|tab)", true, false, true)
                                               << u"7-10"_s;
        // 'X.{1}' from 5 passes the 'XY' it started inside and takes 'X1' at 18.
        QTest::newRow("counted repeat") << u"abc XY tab (last) X1"_s << 5
                                        << query("X.{1}", true, false, true) << u"18-20"_s;
        // From 4, inside the first 'ab', the next 'a' followed by any character is at 9, despite
        // the multibyte text before it.
        QTest::newRow("regex after multibyte text")
            << u"中文 ab 中文 ab"_s << 4 << query("a.", false, false, true) << u"9-11"_s;
        QTest::newRow("not found") << abc << 0 << query("zz") << QString();
    }

    void find_next()
    {
        QFETCH(QString, text);
        QFETCH(int, cursor);
        QFETCH(SearchQuery, q);
        QFETCH(QString, selection);
        Fixture f(text, {cursor, cursor});
        const SearchOutcome outcome = editor_search::find_next(&f.editor, q);
        QCOMPARE(outcome.found, !selection.isEmpty());
        // In these rows error is set exactly when nothing is found.
        QCOMPARE(outcome.error, selection.isEmpty());
        if (selection.isEmpty()) {
            QCOMPARE(outcome.status, QStringLiteral("未找到匹配"));
            // On a miss the caret stays where it was, with nothing selected.
            QCOMPARE(f.selection(), QStringLiteral("%1-%1").arg(cursor));
            return;
        }
        QCOMPARE(f.selection(), selection);
        int line = 0;
        int index = 0;
        f.editor.getCursorPosition(&line, &index);
        // outcome.line is the caret's line counted from 1, and the status text carries the same
        // number.
        QCOMPARE(outcome.line, line + 1);
        QCOMPARE(outcome.status, QStringLiteral("找到: 行 %1").arg(line + 1));
    }

    void find_next_steps_through_every_match()
    {
        // Matches sit at 2, 5 and 8 (the last on the second line). Each search starts after the
        // current selection, so the fourth call wraps back to the first.
        Fixture f(QStringLiteral("x ab ab\nab"));
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            QVERIFY(editor_search::find_next(&f.editor, query("ab")).found);
            seen << f.selection();
        }
        QCOMPARE(seen, QStringList({"2-4", "5-7", "8-10", "2-4"}));
    }

    void find_prev_data()
    {
        QTest::addColumn<Range>("selection");
        QTest::addColumn<QString>("expected");
        // "ab ab ab": matches at 0, 3, 6.
        QTest::newRow("selected match is not found again") << qMakePair(3, 5) << u"0-2"_s;
        // A match ending exactly at the cursor counts, so 3-5 is found.
        QTest::newRow("from the cursor") << qMakePair(5, 5) << u"3-5"_s;
        // Nothing ends before 0, so the search wraps to the last match.
        QTest::newRow("wraps to the last") << qMakePair(0, 2) << u"6-8"_s;
        QTest::newRow("from the start of a larger selection") << qMakePair(5, 8) << u"3-5"_s;
        // The match 3-5 runs across the selection start 4 and is passed over, because a match must
        // end at or before the start.
        QTest::newRow("a match across the start is passed over") << qMakePair(4, 8) << u"0-2"_s;
    }

    void find_prev()
    {
        QFETCH(Range, selection);
        QFETCH(QString, expected);
        Fixture f(QStringLiteral("ab ab ab"), selection);
        QVERIFY(editor_search::find_prev(&f.editor, query("ab")).found);
        QCOMPARE(f.selection(), expected);
    }

    void replace_one_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Range>("selection");
        QTest::addColumn<SearchQuery>("q");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("selected"); // the next match after the operation

        // replace_one replaces the selection only when the selection is itself a match for the
        // query, then selects the next match after the replacement; otherwise it only searches,
        // starting at the selection's end. Here 'xyz ab ab' has its next 'ab' at 4.
        QTest::newRow("selected match replaced, next selected")
            << u"ab ab ab"_s << qMakePair(0, 2) << query("ab") << u"xyz"_s << u"xyz ab ab"_s
            << u"4-6"_s;
        // With case ignored, 'AB' counts as a match, so it is replaced and the 'ab' now at 2 is
        // selected.
        QTest::newRow("equal ignoring case")
            << u"AB ab"_s << qMakePair(0, 2) << query("ab") << u"c"_s << u"c ab"_s << u"2-4"_s;
        QTest::newRow("case sensitive: no replacement, only a find")
            << u"AB ab"_s << qMakePair(0, 2) << query("ab", true) << u"c"_s << u"AB ab"_s
            << u"3-5"_s;
        QTest::newRow("no selection: only a find")
            << u"ab ab"_s << qMakePair(1, 1) << query("ab") << u"c"_s << u"ab ab"_s << u"3-5"_s;
        // The search resumes after the inserted 'aa', so the next match is the 'a' at 3 and not
        // one inside the replacement.
        QTest::newRow("replacement holding the text is not found again")
            << u"a a"_s << qMakePair(0, 1) << query("a", true) << u"aa"_s << u"aa a"_s << u"3-4"_s;
        // The selection 'x=1' is matched again to fill the groups: \2 is '1' and \1 is 'x', which
        // gives '1:x'.
        QTest::newRow("regex replaces what it matched, with groups")
            << u"x=1 y=22"_s << qMakePair(0, 3) << query("(\\w)=([0-9]+)", false, false, true)
            << u"\\2:\\1"_s << u"1:x y=22"_s << u"4-8"_s;
        // The pattern does not match all of 'x=1 ', so nothing is replaced, and the search from
        // its end at 4 finds 'y=22'.
        QTest::newRow("regex not matching the whole selection")
            << u"x=1 y=22"_s << qMakePair(0, 4) << query("\\w=[0-9]+", false, false, true) << u"!"_s
            << u"x=1 y=22"_s << u"4-8"_s;
    }

    void replace_one()
    {
        QFETCH(QString, text);
        QFETCH(Range, selection);
        QFETCH(SearchQuery, q);
        QFETCH(QString, with);
        QFETCH(QString, result);
        QFETCH(QString, selected);
        Fixture f(text, selection);
        const SearchOutcome outcome = editor_search::replace_one(&f.editor, q, with);
        QCOMPARE(f.editor.text(), result);
        QCOMPARE(f.selection(), selected);
        // found is true in every row, whether or not a replacement took place.
        QVERIFY(outcome.found);
    }

    void replace_all_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchQuery>("q");
        QTest::addColumn<QString>("with");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("count");

        // Case is ignored, so 'Ab' and the 'ab' inside 'ab_c' count too: three in all.
        QTest::newRow("plain") << u"ab Ab ab_c"_s << query("ab") << u"X"_s << u"X X X_c"_s << 3;
        QTest::newRow("whole word")
            << u"ab Ab ab_c"_s << query("ab", false, true) << u"X"_s << u"X X ab_c"_s << 2;
        // Each search continues after the inserted text, so 'aa' is not matched again and the loop
        // ends after three.
        QTest::newRow("growing replacement ends")
            << u"a a a"_s << query("a") << u"aa"_s << u"aa aa aa"_s << 3;
        QTest::newRow("shrinking to nothing") << u"aaa"_s << query("a") << u""_s << u""_s << 3;
        // Three line starts, counting the empty middle line.
        QTest::newRow("every line start") << u"x\n\ny"_s << query("^", false, false, true)
                                          << u"-- "_s << u"-- x\n-- \n-- y"_s << 3;
        // 'x*' matches 'xx' at 0, then empty strings before 'b' and at the end. The empty match
        // right where 'xx' ended is skipped, so three replacements make 'yayby'.
        QTest::newRow("empty matches end")
            << u"xxab"_s << query("x*", false, false, true) << u"y"_s << u"yayby"_s << 3;
        // '$' matches at the end of each line, including the end of the text, which gives two.
        QTest::newRow("every line end, the last one too")
            << u"a\nb"_s << query("$", false, false, true) << u";"_s << u"a;\nb;"_s << 2;
        QTest::newRow("alternation") << u"XY tab last"_s << query("XY|tab", true, false, true)
                                     << u"_"_s << u"_ _ last"_s << 2;
        QTest::newRow("groups swapped") << u"x=1, y=22"_s
                                        << query("(\\w)=(\\d+)", true, false, true)
                                        << u"\\2=\\1"_s << u"1=x, 22=y"_s << 2;
        // The escaped parentheses are literal, and the bare ones form group 1, which captures
        // '(a)' and '(b)'.
        QTest::newRow("groups") << u"f(a) f(b)"_s << query("f(\\([a-z]\\))", false, false, true)
                                << u"g\\1"_s << u"g(a) g(b)"_s << 2;
        QTest::newRow("multibyte")
            << u"中文 中文"_s << query("中") << u"zhong"_s << u"zhong文 zhong文"_s << 2;
    }

    void replace_all()
    {
        QFETCH(QString, text);
        QFETCH(SearchQuery, q);
        QFETCH(QString, with);
        QFETCH(QString, result);
        QFETCH(int, count);
        // The caret at offset 2 does not limit the range: matches before it are replaced too.
        Fixture f(text, {2, 2});
        const SearchOutcome outcome = editor_search::replace_all(&f.editor, q, with);
        QCOMPARE(f.editor.text(), result);
        QCOMPARE(outcome.replaced, count);
        QCOMPARE(outcome.status, QStringLiteral("已替换 %1 处").arg(count));
        // One undo step takes it all back.
        f.editor.undo();
        QCOMPARE(f.editor.text(), text);
        // The fixture cleared the history, so after that one undo nothing is left to undo.
        QVERIFY(!f.editor.isUndoAvailable());
    }

    // A pattern that does not compile says so, whatever was asked, and changes nothing.
    void broken_patterns_say_so_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("find next") << "next";
        QTest::newRow("find previous") << "prev";
        QTest::newRow("replace") << "one";
        QTest::newRow("replace all") << "all";
    }
    void broken_patterns_say_so()
    {
        QFETCH(QString, operation);
        // The pattern has an unclosed group; the selection 0-3 lets the test see that it is left
        // as it was.
        Fixture f(QStringLiteral("(ab (ab"), {0, 3});
        const SearchQuery q = query("(ab", false, false, true);
        const SearchOutcome outcome =
            operation == QLatin1String("next")   ? editor_search::find_next(&f.editor, q)
            : operation == QLatin1String("prev") ? editor_search::find_prev(&f.editor, q)
            : operation == QLatin1String("one")  ? editor_search::replace_one(&f.editor, q, "x")
                                                 : editor_search::replace_all(&f.editor, q, "x");
        QCOMPARE(outcome.status, QStringLiteral("正则表达式无效"));
        QVERIFY(outcome.error);
        QVERIFY(!outcome.found);
        QCOMPARE(f.editor.text(), QStringLiteral("(ab (ab"));
        QCOMPARE(f.selection(), QStringLiteral("0-3"));
    }

    // A pattern that runs into the engine's bounds is reported as such, not as "not found", and
    // replace all then replaces nothing.
    void searches_past_the_bounds_say_so_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("find next") << "next";
        QTest::newRow("find previous") << "prev";
        QTest::newRow("replace all") << "all";
    }
    void searches_past_the_bounds_say_so()
    {
        QFETCH(QString, operation);
        // Forty x's and then '!'. The nested repeats in '(x+x+)+y' try a number of splits that
        // grows exponentially with the run before failing at '!', and that is what pushes the
        // engine past its bounds.
        const QString text = QString(40, QLatin1Char('x')) + QStringLiteral("!y xxy");
        Fixture f(text, {0, 0});
        const SearchQuery q = query("(x+x+)+y", true, false, true);
        const SearchOutcome outcome =
            operation == QLatin1String("next")   ? editor_search::find_next(&f.editor, q)
            : operation == QLatin1String("prev") ? editor_search::find_prev(&f.editor, q)
                                                 : editor_search::replace_all(&f.editor, q, "z");
        QCOMPARE(outcome.status, QStringLiteral("正则表达式过于复杂，搜索未能完成"));
        QVERIFY(outcome.error);
        // The text is untouched even by replace all, although the 'xxy' near the end would match
        // on its own.
        QCOMPARE(f.editor.text(), text);
    }

    // A 300,000-character line is searched and replaced in with patterns that run along it.
    void regex_over_a_long_line()
    {
        // One line of 300000 w's followed by 'end', then a second line holding a single w.
        Fixture f(QString(300000, QLatin1Char('w')) + QStringLiteral("end\nw"));
        QVERIFY(editor_search::find_next(&f.editor, query(".*end", true, false, true)).found);
        // '.*end' spans the whole long line and ends at character 300003.
        QCOMPARE(f.selection(), QStringLiteral("0-300003"));
        const SearchOutcome all =
            editor_search::replace_all(&f.editor, query("(w|x)+", true, false, true), "\\0!");
        // '(w|x)+' matches the long run and the lone w on the next line; \0 puts the whole match
        // back before each '!'.
        QCOMPARE(all.replaced, 2);
        QVERIFY(f.editor.text().endsWith(QStringLiteral("w!end\nw!")));
    }

    void replace_all_without_match_changes_nothing()
    {
        Fixture f(QStringLiteral("abc\ndef"), {5, 5});
        const SearchOutcome outcome = editor_search::replace_all(&f.editor, query("zz"), "y");
        // No match is not an error: the status reports zero replacements.
        QCOMPARE(outcome.status, QStringLiteral("已替换 0 处"));
        QVERIFY(!outcome.error);
        QCOMPARE(f.editor.text(), QStringLiteral("abc\ndef"));
        // With nothing replaced, no undo step is left and the text is not modified.
        QVERIFY(!f.editor.isUndoAvailable());
        QVERIFY(!f.editor.isModified());
        // The selection ends up at the start of the text rather than at the old caret.
        QCOMPARE(f.selection(), QStringLiteral("0-0"));
    }

    void goto_line_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("expected"); // 0-based caret line
        // Input lines are one-based and expected caret lines zero-based; values out of range are
        // clamped to the first or last line.
        QTest::newRow("first") << 1 << 0;
        QTest::newRow("middle") << 50 << 49;
        QTest::newRow("last") << 100 << 99;
        QTest::newRow("past the end is clamped") << 500 << 99;
        QTest::newRow("zero is clamped") << 0 << 0;
    }

    void goto_line()
    {
        QFETCH(int, line);
        QFETCH(int, expected);
        QStringList lines;
        for (int i = 0; i < 100; ++i)
            lines << QStringLiteral("    line %1").arg(i);
        // A selection is set first so the test can see goto_line clear it.
        Fixture f(lines.join(QLatin1Char('\n')), {30, 35});
        f.editor.resize(400, 200);
        // The editor is shown so that the first visible line and the count of lines on screen are
        // real.
        f.editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.editor));
        editor_search::goto_line(&f.editor, line);
        int caret_line = -1;
        int index = -1;
        f.editor.getCursorPosition(&caret_line, &index);
        QCOMPARE(caret_line, expected);
        QCOMPARE(index, 0);
        QVERIFY(!f.editor.hasSelectedText());
        const int first = f.editor.firstVisibleLine();
        const int shown = int(f.editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
        QVERIFY2(first <= expected && expected < first + shown,
                 qPrintable(QStringLiteral("first %1, %2 shown").arg(first).arg(shown)));
    }

    void empty_text_or_no_editor_does_nothing()
    {
        Fixture f(QStringLiteral("abc"), {1, 1});
        // An empty search text finds nothing, and replace_all with it changes nothing.
        QVERIFY(!editor_search::find_next(&f.editor, query("")).found);
        QCOMPARE(editor_search::replace_all(&f.editor, query(""), "x").replaced, 0);
        QCOMPARE(f.editor.text(), QStringLiteral("abc"));
        // A null editor is accepted: find_prev reports no match, and goto_line returns without
        // failing the test.
        QVERIFY(!editor_search::find_prev(nullptr, query("a")).found);
        editor_search::goto_line(nullptr, 3);
    }
};

QTEST_MAIN(TestEditorSearch)
#include "test_editor_search.moc"
