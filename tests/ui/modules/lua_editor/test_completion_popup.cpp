/*
 * Drives the completion popup through a shown editor from editor_fixture.h and reads back its
 * filtered items, rows and geometry. The completion list comes from data/editor/completions.json
 * under a temporary base directory, which is given to app_paths once per run. init() rewrites that
 * file before every test, so a test that removes or replaces it affects only itself. Tests cover
 * opening after a pause, narrowing by prefix, library members after a dot, hiding on caret moves
 * and inside comments and strings, inserting arguments and templates as one undo step, row layout,
 * call tips, and missing or broken files.
 */
#include "common/test_support.h"
#include "core/app_paths.h"
#include "editor_fixture.h"
#include "ui/modules/lua_editor/completion_popup.h"

#include <Qsci/qsciapis.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace LuaEditorTiming {
// Longer than the pause after a key before the list opens.
constexpr int LONGER_THAN_THE_PAUSE = 150;
} // namespace LuaEditorTiming

namespace {

// Test completion data: keywords, builtins with args and descriptions, libs with child members, a
// quorvia section, and snippets whose templates use ${n:default} fields and $0 for the caret. The
// prefix 'p' yields four entries from keywords and builtins, among them 'Pairs', which has no args
// and an empty description. 'stringx' has no children, and the 'tapxy' template has no $0.
const char *COMPLETIONS = R"json({
  "keywords": [{"name": "local"}, {"name": "pairs_kw"}],
  "builtins": [{"name": "print", "args": "...", "description": "输出"},
               {"name": "pcall", "args": "f, ...", "description": "保护调用"},
               {"name": "Pairs", "description": ""}],
  "libs": {"string": {"childs": [{"name": "format", "args": "fmt, ...", "description": "格式化"},
                                 {"name": "len", "args": "s"}]},
           "stringx": {"childs": []}},
  "quorvia": {"touch": {"type": "lib", "childs": [{"name": "tap", "args": "x, y"}]},
              "globals": {"childs": [{"name": "nowork"}]}},
  "snippets": [
    {"name": "fori", "template": "for ${1:i} = 1, 10 do\n    $0\nend", "description": "循环"},
    {"name": "tapxy", "template": "touch.tap(${1:x}, ${2:y})"}
  ]
})json";

struct Shown : ShownEditor
{
    CompletionPopup *popup() const { return editor->completion_popup(); }
    // Names of the entries that currently pass the filter, in list order.
    QStringList shown_names() const
    {
        QStringList out;
        for (const CompletionItem &i : popup()->filtered_items())
            out << i.name;
        return out;
    }
};

} // namespace

class TestCompletionPopup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_base;

    // Creates data/editor under the base directory and overwrites completions.json; Truncate
    // matters when a shorter text replaces a longer one.
    void write_completions(const QByteArray &json)
    {
        QDir(m_base.path()).mkpath(QStringLiteral("data/editor"));
        QFile file(m_base.filePath(QStringLiteral("data/editor/completions.json")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_base.isValid());
        // Set before any test makes an editor, so every editor reads its completions from the
        // temporary directory.
        app_paths::set_base_dir(m_base.path());
    }
    // Restores the standard file before every test, since some tests delete or replace it.
    void init() { write_completions(COMPLETIONS); }
    // Clears the base directory again after the last test.
    void cleanupTestCase() { app_paths::set_base_dir(QString()); }

    void typing_opens_and_narrows_the_list()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("p"));
        QTRY_VERIFY(s.popup()->isVisible());
        // Keywords come before builtins, each group in file order, and matching ignores case, so
        // 'Pairs' is included.
        QCOMPARE(s.shown_names(), (QStringList{"pairs_kw", "print", "pcall", "Pairs"}));
        // A row shows a type mark, the name and, when the entry has them, its args in parentheses.
        QCOMPARE(s.popup()->list()->item(1)->text(), QStringLiteral("ƒ print(...)"));
        QCOMPARE(s.popup()->current_row(), 0);
        QVERIFY(s.popup()->description_label()->isHidden()); // keywords carry none

        // Down moves the current row while keys still go to the editor, and print's description is
        // then shown.
        QTest::keyClick(s.editor, Qt::Key_Down);
        QCOMPARE(s.popup()->current_row(), 1);
        QCOMPARE(s.popup()->description_label()->text(), QStringLiteral("输出"));
        QVERIFY(!s.popup()->description_label()->isHidden());

        QTest::keyClicks(s.editor, QStringLiteral("r"));
        // QTRY, because the list may update some time after the keystroke.
        QTRY_COMPARE(s.shown_names(), QStringList{"print"});
        // The Down key changed no text: the editor holds only what was typed.
        QCOMPARE(s.editor->text(), QStringLiteral("pr"));
        // The list shrinks to fit its rows: one row plus 4 pixels.
        QCOMPARE(s.popup()->list()->height(), CompletionPopup::ROW_HEIGHT + 4);
    }

    void library_members_after_a_dot()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("string."));
        // Members after a dot are listed with their library prefix; 'stringx' is not listed,
        // because the word before the dot is 'string'.
        QTRY_COMPARE(s.shown_names(), (QStringList{"string.format", "string.len"}));
    }

    void no_match_and_empty_prefix_hide_the_list()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("pc"));
        QTRY_VERIFY(s.popup()->isVisible());
        // 'pcz' matches nothing, which hides the list.
        QTest::keyClicks(s.editor, QStringLiteral("z"));
        QTRY_VERIFY(!s.popup()->isVisible());

        s.editor->setText(QString());
        QTest::keyClicks(s.editor, QStringLiteral("p"));
        QTRY_VERIFY(s.popup()->isVisible());
        // Backspacing to an empty word hides the list as well.
        QTest::keyClick(s.editor, Qt::Key_Backspace);
        QTRY_VERIFY(!s.popup()->isVisible());
    }

    void other_keys_leave_the_list_open()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("pr"));
        QTRY_VERIFY(s.popup()->isVisible());
        // A space is inserted but leaves the list open; the short wait gives any delayed hide time
        // to happen.
        QTest::keyClick(s.editor, Qt::Key_Space);
        QTest::qWait(100);
        QVERIFY(s.popup()->isVisible());
        // Escape closes the list without touching the text.
        QTest::keyClick(s.editor, Qt::Key_Escape);
        QVERIFY(!s.popup()->isVisible());
        QCOMPARE(s.editor->text(), QStringLiteral("pr "));
    }

    // A caret moved by anything but typing leaves the word the list was made for: the list goes,
    // and a Return afterwards breaks the line it is on instead of completing there.
    void caret_moves_not_made_by_typing_hide_the_list_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("click into another line") << "click";
        QTest::newRow("left arrow") << "left";
        QTest::newRow("home") << "home";
        QTest::newRow("jump by the program") << "jump";
    }
    void caret_moves_not_made_by_typing_hide_the_list()
    {
        QFETCH(QString, move);
        Shown s;
        // Two lines of code with the caret on the empty third line; '|' marks the caret for
        // editor_state.
        editor_state::set(s.editor, QStringLiteral("x = 1\ny = 2\n|"));
        QTest::keyClicks(s.editor, QStringLiteral("pri"));
        QTRY_VERIFY(s.popup()->isVisible());
        if (move == QLatin1String("click")) {
            // Clicks a point on the first line at column 3; the extra 3 pixels move the point from
            // the line's top edge into the line.
            const long at = s.editor->positionFromLineIndex(0, 3);
            const QPoint point(
                int(s.editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, at)),
                int(s.editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, at)) + 3);
            QTest::mouseClick(s.editor->viewport(), Qt::LeftButton, {}, point);
        } else if (move == QLatin1String("left")) {
            QTest::keyClick(s.editor, Qt::Key_Left);
        } else if (move == QLatin1String("home")) {
            QTest::keyClick(s.editor, Qt::Key_Home);
        } else {
            // A move made by the program, with no key or mouse event.
            s.editor->setCursorPosition(1, 1);
        }
        QTRY_VERIFY(!s.popup()->isVisible());
        QTest::keyClick(s.editor, Qt::Key_Return);
        // The wait gives the list time to reappear before the test checks that it stayed shut.
        QTest::qWait(120);
        QVERIFY(!s.popup()->isVisible());
        // The Return broke a line where the caret was.
        QVERIFY2(!s.editor->text().contains(QStringLiteral("print(")), qPrintable(s.editor->text()));
        // Two original line breaks plus the one from Return.
        QCOMPARE(s.editor->text().count(QLatin1Char('\n')), 3);
    }

    // A click within the pause before the list opens keeps it from opening at all.
    void click_before_the_list_opens_keeps_it_shut()
    {
        Shown s;
        editor_state::set(s.editor, QStringLiteral("x = 1\n|"));
        QTest::keyClicks(s.editor, QStringLiteral("p"));
        // The click lands on the first line before the pause ends.
        QTest::mouseClick(s.editor->viewport(), Qt::LeftButton, {}, QPoint(40, 3));
        // The list's absence can only be checked after waiting longer than the pause.
        QTest::qWait(LuaEditorTiming::LONGER_THAN_THE_PAUSE);
        QVERIFY(!s.popup()->isVisible());
    }

    // Typing the whole word and pressing Return gives a new line at once.
    void return_after_the_whole_word_breaks_the_line_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("keyword") << "local";
        QTest::newRow("function") << "print";
    }
    void return_after_the_whole_word_breaks_the_line()
    {
        QFETCH(QString, typed);
        Shown s;
        QTest::keyClicks(s.editor, typed);
        QTRY_VERIFY(s.popup()->isVisible());
        // The typed word is itself the current entry.
        QCOMPARE(s.popup()->current_name(), typed);
        QTest::keyClick(s.editor, Qt::Key_Return);
        QVERIFY(!s.popup()->isVisible());
        // Return breaks the line after the word instead of completing, so print gets no arguments
        // added.
        QCOMPARE(editor_state::get(s.editor), typed + QStringLiteral("\n|"));
    }

    void no_list_in_comments_and_strings_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("shown");
        // Each row's text is set with the caret at '|', 'pr' is typed there, and the list must
        // appear only in code.
        QTest::newRow("line comment") << "-- |" << false;
        QTest::newRow("block comment") << "--[[ |\n]]" << false;
        QTest::newRow("double-quoted string") << "x = \"|\"" << false;
        QTest::newRow("single-quoted string") << "x = '|'" << false;
        QTest::newRow("long string") << "x = [[|]]" << false;
        QTest::newRow("code after a string") << "x = \"a\" .. |" << true;
        // A closed block comment ends the comment state, so code after it gets the list.
        QTest::newRow("code after a comment") << "--[[ c ]] |" << true;
        QTest::newRow("code") << "x = |" << true;
    }
    void no_list_in_comments_and_strings()
    {
        QFETCH(QString, before);
        QFETCH(bool, shown);
        Shown s;
        editor_state::set(s.editor, before);
        QTest::keyClicks(s.editor, QStringLiteral("pr"));
        // A fixed wait instead of QTRY, because in most rows the list must stay hidden.
        QTest::qWait(LuaEditorTiming::LONGER_THAN_THE_PAUSE);
        QCOMPARE(s.popup()->isVisible(), shown);
    }

    void choosing_inserts_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("choose"); // name of the entry to choose
        QTest::addColumn<QString>("after");
        // A function with args gets them in parentheses when chosen, with the caret after the
        // closing one.
        QTest::newRow("function with args") << "x = |"
                                            << "touch.t"
                                            << "touch.tap"
                                            << "x = touch.tap(x, y)|";
        // With no args field, empty parentheses are still added.
        QTest::newRow("function without args") << "|"
                                               << "Pa"
                                               << "Pairs"
                                               << "Pairs()|";
        // 'stringx' is inserted bare, like a value, without parentheses.
        QTest::newRow("value member") << "|"
                                      << "stri"
                                      << "stringx"
                                      << "stringx|";
        QTest::newRow("keyword") << "|"
                                 << "lo"
                                 << "local"
                                 << "local|";
        // Fields take their default text, the caret goes where $0 was, and each new template line
        // is prefixed with the current line's leading tab.
        QTest::newRow("template under a tab") << "\t|"
                                              << "fo"
                                              << "fori"
                                              << "\tfor i = 1, 10 do\n\t    |\n\tend";
        // Without $0 the caret ends after the inserted text.
        QTest::newRow("template without mark") << "  |"
                                               << "tapx"
                                               << "tapxy"
                                               << "  touch.tap(x, y)|";
        // Only the typed word is replaced; the ')' after the caret stays.
        QTest::newRow("replaces only the word") << "a = (|)"
                                                << "pc"
                                                << "pcall"
                                                << "a = (pcall(f, ...)|)";
    }
    void choosing_inserts()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, choose);
        QFETCH(QString, after);
        Shown s;
        editor_state::set(s.editor, before);
        QTest::keyClicks(s.editor, typed);
        QTRY_VERIFY(s.popup()->isVisible());
        // Position of the wanted entry in the filtered list; if it is missing, the list is
        // printed.
        const int row = int(s.shown_names().indexOf(choose));
        QVERIFY2(row >= 0, qPrintable(s.shown_names().join(',')));
        // Makes that entry current so that Return chooses it.
        s.popup()->move_selection(row);
        QTest::keyClick(s.editor, Qt::Key_Return);
        QVERIFY(!s.popup()->isVisible());
        QCOMPARE(editor_state::get(s.editor), after);
        // One undo takes the whole insertion back, leaving what was typed.
        s.editor->undo();
        QString typed_only = before;
        // Expected text: the row's starting text with the typed word at the caret mark.
        typed_only.replace(QLatin1Char('|'), typed);
        QCOMPARE(s.editor->text(), typed_only);
    }

    // The labels of all rows start in one column whatever their type mark, the current row's
    // too, and the rows fill the list without gaps.
    void rows_line_up()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("p"));
        QTRY_VERIFY(s.popup()->isVisible());
        QListWidget *list = s.popup()->list();
        // Row 0 is a keyword and row 1 a function, so their marks differ; row 0 is also the
        // current row, so a highlighted row is compared with a plain one.
        QCOMPARE(s.shown_names().mid(0, 2), (QStringList{"pairs_kw", "print"})); // ⬤ and ƒ
        QCOMPARE(list->currentRow(), 0);
        // A pixel grab of the list's viewport, scanned below for ink.
        const QImage image = list->viewport()->grab().toImage();
        // Where a row's label starts: the first ink after the type mark and the gap behind it.
        const auto label_start = [&](int row) {
            const QRect r = list->visualItemRect(list->item(row));
            // The row's background is sampled near its right edge at mid-height.
            const QColor ground = image.pixelColor(r.right() - 1, r.center().y());
            const auto ink = [&](int x) {
                for (int y = r.top(); y <= r.bottom(); ++y) {
                    const QColor c = image.pixelColor(x, y);
                    // A column has ink when any of its pixels differs from the background by more
                    // than 90, summed over the three channels.
                    if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) +
                            qAbs(c.blue() - ground.blue()) > 90)
                        return true;
                }
                return false;
            };
            int x = 0;
            while (x < r.width() && !ink(x))
                ++x; // to the mark
            int blank = 0;
            // Three blank columns in a row end the type mark.
            for (; x < r.width() && blank < 3; ++x)
                blank = ink(x) ? 0 : blank + 1; // over it, to a gap
            while (x < r.width() && !ink(x))
                ++x; // to the label
            return x;
        };
        // A label start was found inside the row.
        QVERIFY(label_start(0) < list->width());
        QCOMPARE(label_start(0), label_start(1));
        int covered = 0;
        for (int row = 0; row < list->count(); ++row)
            covered += list->visualItemRect(list->item(row)).height();
        // Rows are exactly ROW_HEIGHT high and leave no spacing between them.
        QCOMPARE(covered, list->count() * CompletionPopup::ROW_HEIGHT);
    }

    void list_keys_when_the_list_has_the_focus()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("p"));
        QTRY_VERIFY(s.popup()->isVisible());
        QListWidget *list = s.popup()->list();
        // Keys sent to the list itself: PageDown and PageUp jump within the four entries.
        QTest::keyClick(list, Qt::Key_PageDown);
        QCOMPARE(s.popup()->current_row(), 3); // clamped to the last of four
        QTest::keyClick(list, Qt::Key_PageUp);
        QCOMPARE(s.popup()->current_row(), 0);
        QTest::keyClick(list, Qt::Key_Down);
        // Any other key closes the list and goes on to the editor.
        QTest::keyClick(list, Qt::Key_X);
        QVERIFY(!s.popup()->isVisible());
        // The X reached the editor after the list closed.
        QCOMPARE(s.editor->text(), QStringLiteral("px"));
    }

    void clicking_an_entry_chooses_it()
    {
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("pc"));
        QTRY_VERIFY(s.popup()->isVisible());
        QListWidget *list = s.popup()->list();
        // Clicks the centre of the only row, pcall, which chooses it and inserts its args.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        QTRY_COMPARE(s.editor->text(), QStringLiteral("pcall(f, ...)"));
    }

    void popup_sits_under_the_word()
    {
        Shown s;
        s.editor->setText(QStringLiteral("\n\tx = str"));
        // Caret at the end of 'str' on the second line: the tab, 'x = ' and three letters make
        // index 8.
        s.editor->setCursorPosition(1, 8);
        s.popup()->show_popup(QStringLiteral("str"));
        QVERIFY(s.popup()->isVisible());
        // The word begins at index 5, after the tab and 'x = '.
        const long start = s.editor->positionFromLineIndex(1, 5);
        const QPoint word = s.editor->viewport()->mapToGlobal(
            QPoint(int(s.editor->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0, start)),
                   int(s.editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0, start))));
        // In global coordinates the popup's left edge lines up with the word's start, and its top
        // is below the word.
        QCOMPARE(s.popup()->pos().x(), word.x());
        QVERIFY(s.popup()->pos().y() > word.y());
        // The width is fixed, and the height is capped at MAX_HEIGHT.
        QCOMPARE(s.popup()->width(), CompletionPopup::WIDTH);
        QVERIFY(s.popup()->height() <= CompletionPopup::MAX_HEIGHT);
    }

    // The pair is typed by the editor, which then asks for the call tip; library functions have
    // theirs too.
    void opening_parenthesis_shows_the_call_tip_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("builtin") << "print";
        QTest::newRow("library function") << "string.format";
        QTest::newRow("device library") << "touch.tap";
    }
    void opening_parenthesis_shows_the_call_tip()
    {
        QFETCH(QString, typed);
        Shown s;
        // The word list is prepared on a worker thread; try until it is in.
        const auto tip_after_typing = [&] {
            s.editor->setText(typed);
            s.editor->setCursorPosition(0, int(typed.size()));
            QTest::keyClick(s.editor, Qt::Key_ParenLeft);
            // The editor supplies the closing parenthesis itself, and the call tip must be active.
            return s.editor->text() == typed + QStringLiteral("()") &&
                   s.editor->SendScintilla(QsciScintilla::SCI_CALLTIPACTIVE) != 0;
        };
        // The whole setup is redone on each try, resetting text and caret before the key is sent
        // again.
        QTRY_VERIFY(tip_after_typing());
    }

    void missing_file_means_no_popup()
    {
        // init() wrote the file; removing it makes the editor start without one.
        QFile::remove(m_base.filePath(QStringLiteral("data/editor/completions.json")));
        // The warning is declared before the editor is made, so it is expected from the editor's
        // start.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[LuaEditor\\] Completions file not found: ")));
        Shown s;
        // No items were loaded at all.
        QVERIFY(s.popup()->items().isEmpty());
        QTest::keyClicks(s.editor, QStringLiteral("pr"));
        // Waits past the pause; the list must still be shut and the typed text intact.
        QTest::qWait(120);
        QVERIFY(!s.popup()->isVisible());
        QCOMPARE(s.editor->text(), QStringLiteral("pr"));
    }

    // A broken file costs only its broken parts.
    void broken_file_keeps_what_could_be_read()
    {
        // Written with single quotes that are swapped for double quotes, which keeps the literal
        // readable. Only the print and pcall entries are well formed; the numeric name, the args
        // object and the string under libs are the broken parts.
        write_completions(QByteArray("{'builtins': [{'name': 'print', 'args': '...'}, {'name': 7},"
                                     " {'name': 'pairs', 'args': {'x': 1}}, {'name': 'pcall'}],"
                                     " 'libs': 'oops'}")
                              .replace('\'', '"'));
        // Two warnings are expected, one for each message prefix below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[LuaEditor\\] Failed to load completions: ")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^\\[LuaEditor\\] Failed to load completion items: ")));
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("p"));
        QTRY_VERIFY(s.popup()->isVisible());
        // The broken entries are dropped and the readable ones still show.
        QCOMPARE(s.shown_names(), (QStringList{"print", "pcall"}));
    }

    void not_json_leaves_an_editor_that_works()
    {
        // Bytes that are not JSON at all.
        write_completions(QByteArray("\xFF\xFE garbage {{{"));
        // Two failure warnings are expected.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[LuaEditor\\] Failed")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[LuaEditor\\] Failed")));
        Shown s;
        QTest::keyClicks(s.editor, QStringLiteral("(x"));
        // Typing '(' still gets its closing pair, so the editor works without completions.
        QCOMPARE(s.editor->text(), QStringLiteral("(x)"));
        QVERIFY(s.popup()->items().isEmpty());
    }
};

QTEST_MAIN(TestCompletionPopup)
#include "test_completion_popup.moc"
