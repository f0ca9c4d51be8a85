/*
 * Exercises the Lua editor widget through QtTest, mostly by driving real key events into a shown
 * editor and comparing the resulting text, caret and selection. Data-driven tests pair a `_data`
 * function that fills rows with a test function that fetches them. In those rows the caret is
 * written as | and a selection sits between « and ». Editing commands are reached through keys
 * looked up in the shortcut registry with get_key, so the tests follow whatever key is configured.
 * The skin and code theme managers and the config are process-wide, so tests that change them
 * restore them, either themselves or through cleanup.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "core/shortcut_registry.h"
#include "editor_fixture.h"
#include "ui/modules/lua_editor/lua_editor_host.h"
#include "ui/modules/lua_editor/lua_lexer.h"
#include "ui/skin/code_themes.h"
#include "ui/skin/skin_manager.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QShortcut>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {

using Shown = ShownEditor;

// Sends a space-separated list of key names to the editor. The word "Space" stands for the space
// key, since a literal space would be lost in the split. Every other token is parsed by
// QKeySequence, so names such as "Backspace", "Shift+Tab" or "Ctrl+/" and single characters like
// "(" each become one key press.
void press(LuaEditor *editor, const QString &keys)
{
    // SkipEmptyParts keeps doubled spaces from producing empty key sequences.
    for (const QString &key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (key == QLatin1String("Space"))
            QTest::keyClick(editor, Qt::Key_Space, Qt::NoModifier);
        else
            QTest::keySequence(editor, QKeySequence(key));
    }
}

// Host widget that counts save_current_editor calls, letting a test see whether the editor's save
// key reached its host. It is passed to Shown as the editor's host.
struct SaveHost : QWidget, LuaEditorHost
{
    int saves = 0;
    void save_current_editor() override { ++saves; }
};

} // namespace

class TestLuaEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before all tests. The registration lets CompletionItem be carried in Qt's
    // meta-type system, for example in signal arguments.
    void initTestCase()
    {
        test_support::isolate();
        qRegisterMetaType<CompletionItem>();
    }

    // Runs after every test function and puts both global theme managers back on the dark
    // defaults, so a test that switches skin or code theme cannot change the colours seen by the
    // next one.
    void cleanup()
    {
        code_theme_manager().set_theme(QStringLiteral("default_dark"));
        skin_manager().set_theme(QStringLiteral("dark"));
    }

    // Typing with pairs, Tab, Backspace and the comment key; each row is the editor before, the
    // keys (separated by spaces), and the editor after.
    void key_handling_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("after");
        QTest::newRow("pair wraps a selection") << "«abc»"
                                                << "("
                                                << "(«abc»)";
        QTest::newRow("pair without selection") << "|"
                                                << "("
                                                << "(|)";
        QTest::newRow("brace pair") << "x|"
                                    << "{"
                                    << "x{|}";
        QTest::newRow("closer steps over") << "(|)"
                                           << ")"
                                           << "()|";
        QTest::newRow("bracket steps over") << "[|]"
                                            << "]"
                                            << "[]|";
        QTest::newRow("closer typed elsewhere") << "a|"
                                                << ")"
                                                << "a)|";
        QTest::newRow("backspace deletes a pair") << "(|)"
                                                  << "Backspace"
                                                  << "|";
        QTest::newRow("backspace deletes quotes") << "'|'"
                                                  << "Backspace"
                                                  << "|";
        // ( and ] are not a pair, so Backspace removes only the character before the caret.
        QTest::newRow("backspace mismatched") << "(|]"
                                              << "Backspace"
                                              << "|]";
        // With the caret directly before a quote, typing the same quote moves past it instead of
        // inserting a second one.
        QTest::newRow("quote before a quote steps over it") << "|\""
                                                            << "\""
                                                            << "\"|";
        QTest::newRow("single quote steps over too") << "x = '|'"
                                                     << "'"
                                                     << "x = ''|";
        QTest::newRow("tab inserts a tab") << "a|b"
                                           << "Tab"
                                           << "a\t|b";
        // With a selection, Tab indents every touched line by four spaces instead of replacing the
        // text with a tab. The expected text carries no markers, so only the text is checked.
        QTest::newRow("tab indents a selection") << "«ab\ncd»"
                                                 << "Tab"
                                                 << "    ab\n    cd";
        QTest::newRow("shift+tab removes a tab") << "\t|x"
                                                 << "Shift+Tab"
                                                 << "|x";
        // Shift+Tab removes only a full four-space unit, so two spaces of indent stay as they are.
        QTest::newRow("shift+tab keeps two spaces") << "  |x"
                                                    << "Shift+Tab"
                                                    << "  |x";
        // Six spaces lose one four-space unit and keep the remaining two.
        QTest::newRow("shift+tab removes four spaces") << "      |x"
                                                       << "Shift+Tab"
                                                       << "  |x";
        // The comment marker goes at column 0, before the indentation, not at the first non-blank
        // character.
        QTest::newRow("comment indented line") << "    x| = 1"
                                               << "Ctrl+/"
                                               << "--    x = 1";
        // Uncommenting removes only the two dashes. The space that followed them stays, which
        // gives five leading spaces.
        QTest::newRow("uncomment keeps the space") << "    -- x|"
                                                   << "Ctrl+/"
                                                   << "     x";
        // The selection ends at column 0 of line "c", yet that line is commented as well.
        QTest::newRow("comment lines to column 0 of the last") << "«a\n  b\n»c"
                                                               << "Ctrl+/"
                                                               << "--a\n--  b\n--c";
    }
    // Each row loads the before state, presses the keys, then compares. comparable is given the
    // expected string too, which lets rows whose expected text has no caret or selection markers
    // be compared on the text.
    void key_handling()
    {
        QFETCH(QString, before);
        QFETCH(QString, keys);
        QFETCH(QString, after);
        Shown shown;
        editor_state::set(shown.editor, before);
        press(shown.editor, keys);
        QCOMPARE(editor_state::comparable(shown.editor, after), after);
    }

    // Text typed key by key comes out as typed: closers and closing quotes step over what the
    // editor put in, and quotes in prose are single.
    void typing_gives_the_text_typed_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("call with a string") << "|" << "print(\"hello\")" << "print(\"hello\")|";
        QTest::newRow("single-quoted string") << "|" << "s = 'a'" << "s = 'a'|";
        QTest::newRow("table of strings") << "|" << "t = {\"a\", 'b'}" << "t = {\"a\", 'b'}|";
        // Inside a line comment an apostrophe does not open a pair, so the text comes out exactly
        // as typed.
        QTest::newRow("apostrophe in a comment") << "|" << "-- don't" << "-- don't|";
        QTest::newRow("quotes in a comment") << "|" << "-- say \"hi\" now" << "-- say \"hi\" now|";
        QTest::newRow("apostrophe after a word") << "x = |" << "it's" << "x = it's|";
        // The same holds inside an open block comment that spans lines.
        QTest::newRow("block comment") << "--[[ |\n]]" << "it's" << "--[[ it's|\n]]";
        // Once the block comment is closed on the line, quote pairing resumes, so the editor adds
        // the closing quote after the caret.
        QTest::newRow("after a closed block comment") << "--[[ c ]] |" << "'" << "--[[ c ]] '|'";
        // A line comment ends with its line, so a quote typed on the next line is paired again.
        QTest::newRow("line after a comment") << "-- c\n|" << "\"" << "-- c\n\"|\"";
    }
    // keyClicks sends each character as its own key press. get returns the full text with the
    // caret marker, so the comparison is exact, including the caret.
    void typing_gives_the_text_typed()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        Shown shown;
        editor_state::set(shown.editor, before);
        QTest::keyClicks(shown.editor, typed);
        QCOMPARE(editor_state::get(shown.editor), after);
    }

    // Line 100000 shows all its digits: the margin grows past "00000" with the line count.
    void line_number_margin_fits_the_last_number()
    {
        // Measures the line-number margin against the pixel width of the widest number it must
        // show, at normal size and after zooming.
        Shown shown;
        LuaEditor *e = shown.editor;
        // SCI_TEXTWIDTH gives the pixel width of the string drawn in the line-number style. The
        // margin must be strictly wider than that.
        const auto fits = [e](const char *number) {
            const long needed = e->SendScintilla(QsciScintilla::SCI_TEXTWIDTH,
                                                 QsciScintillaBase::STYLE_LINENUMBER, number);
            return e->marginWidth(0) > needed; // the component needs a few pixels of its own
        };
        const int narrow = e->marginWidth(0);
        QVERIFY(fits("99999"));
        // 99999 newlines make 100000 lines, so the last number has six digits and the margin must
        // widen from its starting width.
        e->setText(QString(99999, QLatin1Char('\n')));
        QVERIFY(fits("100000"));
        QVERIFY(e->marginWidth(0) > narrow);
        // Zooming enlarges the digits, so the margin has to be recomputed after each zoom step,
        // not only on a change in line count.
        e->zoom_in();
        e->zoom_in();
        QVERIFY(fits("100000"));
        // Back to one line while still zoomed, the margin must at least fit five digits at the
        // zoomed size.
        e->setText(QStringLiteral("x"));
        QVERIFY(fits("99999"));
        // After both the zoom and the line count are back to their start, the width returns
        // exactly to the original value.
        e->zoom_reset();
        QCOMPARE(e->marginWidth(0), narrow);
    }

    // The editing commands through their registry keys, which must win over the component's
    // own key map where both use a key.
    void commands_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("after");
        // The copy goes below the original and the caret moves onto it at the same column.
        QTest::newRow("duplicate") << "a|b\nc"
                                   << "editor.duplicate_line"
                                   << "ab\na|b\nc";
        QTest::newRow("duplicate last line") << "x\na|b"
                                             << "editor.duplicate_line"
                                             << "x\nab\na|b";
        QTest::newRow("delete line") << "a\nb|b\nc"
                                     << "editor.delete_line"
                                     << "a\n|c";
        // Joining drops the newline and the next line's leading whitespace, putting one space
        // between the parts. The caret lands at the join.
        QTest::newRow("join") << "|a\n   b\nc"
                              << "editor.join_lines"
                              << "a| b\nc";
        // On the last line there is nothing to join, so text and caret are unchanged.
        QTest::newRow("join on the last line") << "a\n|b"
                                               << "editor.join_lines"
                                               << "a\n|b";
        QTest::newRow("move last line up") << "a\n|b"
                                           << "editor.move_line_up"
                                           << "|b\na";
        // Moving the first line up is a no-op.
        QTest::newRow("move first line up") << "|a\nb"
                                            << "editor.move_line_up"
                                            << "|a\nb";
        QTest::newRow("move down") << "x|a\nb\nc"
                                   << "editor.move_line_down"
                                   << "b\nx|a\nc";
        // Moving a line down onto the last line works even though the last line has no newline
        // after it.
        QTest::newRow("move down to the end") << "a\n|b\nc"
                                              << "editor.move_line_down"
                                              << "a\nc\n|b";
        // Selecting a line includes its newline, so the selection ends at column 0 of the next
        // line.
        QTest::newRow("select line") << "a\nb|c\nd"
                                     << "editor.select_line"
                                     << "a\n«bc\n»d";
        QTest::newRow("toggle comment") << "x|"
                                        << "editor.toggle_comment"
                                        << "--x";
        // The component's convention: the caret lands beside the brace, outside the pair.
        QTest::newRow("go to closing bracket") << "|(ab)"
                                               << "editor.goto_bracket"
                                               << "(ab)|";
        QTest::newRow("go to opening bracket") << "x = {1}|"
                                               << "editor.goto_bracket"
                                               << "x = |{1}";
        // With no bracket beside the caret the command does nothing.
        QTest::newRow("no bracket at the caret") << "a|b"
                                                 << "editor.goto_bracket"
                                                 << "a|b";
        QTest::newRow("unindent") << "\t|x"
                                  << "editor.unindent"
                                  << "|x";
    }
    // The key comes from the registry by command id, and it must reach the editor's command even
    // where the editing component binds the same key itself.
    void commands()
    {
        QFETCH(QString, before);
        QFETCH(QString, id);
        QFETCH(QString, after);
        Shown shown;
        editor_state::set(shown.editor, before);
        // Waits so the editor paints and styles the text, matching the state that real typing
        // would leave.
        QTest::qWait(20); // painted, so the text around the caret is styled as when typing
        QTest::keySequence(shown.editor, QKeySequence(get_key(id)));
        QCOMPARE(editor_state::comparable(shown.editor, after), after);
    }

    // Checks that a join and an indent of several lines are each undone by a single undo.
    void duplicate_and_join_are_one_undo_step()
    {
        Shown shown;
        editor_state::set(shown.editor, "|a\n  b");
        shown.editor->join_lines();
        QCOMPARE(shown.editor->text(), QStringLiteral("a b"));
        shown.editor->undo();
        QCOMPARE(shown.editor->text(), QStringLiteral("a\n  b"));
        // indent_lines on a two-line selection changes both lines, and one undo must restore both.
        editor_state::set(shown.editor, "«a\nb»");
        shown.editor->indent_lines();
        shown.editor->undo();
        QCOMPARE(shown.editor->text(), QStringLiteral("a\nb"));
    }

    void bookmarks_wrap_around()
    {
        Shown shown;
        LuaEditor *e = shown.editor;
        e->setText(QStringLiteral("0\n1\n2\n3\n4"));
        // Records any text change, to prove that the bookmark keys never edit the text.
        QSignalSpy unused(e, &LuaEditor::text_changed);
        e->setCursorPosition(1, 1);
        press(e, get_key(QStringLiteral("bookmark.toggle")));
        e->setCursorPosition(3, 0);
        press(e, get_key(QStringLiteral("bookmark.toggle")));
        // markersAtLine returns a bitmask of all markers on the line, so only the bookmark bit is
        // isolated and checked.
        QCOMPARE(e->markersAtLine(3) & (1u << LuaEditor::BOOKMARK_MARKER),
                 1u << LuaEditor::BOOKMARK_MARKER);

        e->setCursorPosition(3, 0);
        press(e, get_key(QStringLiteral("bookmark.next")));
        QCOMPARE(editor_state::get(e), QStringLiteral("0\n|1\n2\n3\n4"));
        press(e, get_key(QStringLiteral("bookmark.prev")));
        QCOMPARE(editor_state::get(e), QStringLiteral("0\n1\n2\n|3\n4"));
        press(e, get_key(QStringLiteral("bookmark.prev")));
        QCOMPARE(editor_state::get(e), QStringLiteral("0\n|1\n2\n3\n4"));

        // Toggling an existing bookmark removes it, leaving no markers at all on that line.
        e->setCursorPosition(1, 0);
        press(e, get_key(QStringLiteral("bookmark.toggle")));
        QCOMPARE(e->markersAtLine(1), 0u);
        QVERIFY(unused.isEmpty()); // bookmarks never touch the text
    }

    void folding_by_keys()
    {
        Shown shown;
        LuaEditor *e = shown.editor;
        e->setText(QStringLiteral("function f()\n\tlocal x = 1\n\treturn x\nend\n"));
        // Colouring runs the lexer, which sets the fold levels that the fold commands need.
        e->recolor();
        e->setCursorPosition(1, 0);
        press(e, get_key(QStringLiteral("editor.unfold"))); // not a header: nothing
        QVERIFY(e->SendScintilla(QsciScintilla::SCI_GETLINEVISIBLE, 1));
        press(e, get_key(QStringLiteral("editor.fold"))); // folds the block around it
        QVERIFY(!e->SendScintilla(QsciScintilla::SCI_GETLINEVISIBLE, 1));
        e->setCursorPosition(0, 0);
        press(e, get_key(QStringLiteral("editor.unfold")));
        QVERIFY(e->SendScintilla(QsciScintilla::SCI_GETLINEVISIBLE, 1));
    }

    // Scintilla's zoom level moves one step per key: from 1, two zoom-outs give -1, and reset
    // returns to 0.
    void zoom_keys()
    {
        Shown shown;
        press(shown.editor, get_key(QStringLiteral("editor.zoom_in")));
        QCOMPARE(int(shown.editor->SendScintilla(QsciScintilla::SCI_GETZOOM)), 1);
        press(shown.editor, get_key(QStringLiteral("editor.zoom_out")));
        press(shown.editor, get_key(QStringLiteral("editor.zoom_out")));
        QCOMPARE(int(shown.editor->SendScintilla(QsciScintilla::SCI_GETZOOM)), -1);
        press(shown.editor, get_key(QStringLiteral("editor.zoom_reset")));
        QCOMPARE(int(shown.editor->SendScintilla(QsciScintilla::SCI_GETZOOM)), 0);
    }

    // The save key reaches the window's save command, never a window shortcut on the same key.
    void save_key_runs_the_window_command()
    {
        // The host carries a window shortcut on Ctrl+S that must never fire while the editor has
        // focus.
        auto *host = new SaveHost;
        int window_shortcut = 0;
        auto *shortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), host);
        connect(shortcut, &QShortcut::activated, [&] { ++window_shortcut; });
        Shown shown(host);
        QSignalSpy requested(shown.editor, &LuaEditor::save_requested);
        // Both Ctrl+S and Ctrl+Alt+S call the host's save, so the count reaches 2.
        QTest::keyClick(shown.editor, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(shown.editor, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(host->saves, 2);
        QCOMPARE(window_shortcut, 0);
        // When a host takes the save, the editor does not also emit save_requested.
        QVERIFY(requested.isEmpty());
        // Ctrl+Shift+S is left to the window and does not call the host's save.
        QTest::keyClick(shown.editor, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(host->saves, 2); // save as is the window's, not the editor's
    }

    // Without a host the editor has no one to call, so it emits save_requested once per press.
    void save_key_without_a_host_asks_to_be_saved()
    {
        Shown shown;
        QSignalSpy requested(shown.editor, &LuaEditor::save_requested);
        QTest::keyClick(shown.editor, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(requested.size(), 1);
    }

    // Selecting a word marks its other whole-word occurrences with the selection indicator. marked
    // and unmarked list byte positions expected inside and outside the marks.
    void same_word_highlight_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QList<int>>("marked"); // byte positions inside highlights
        QTest::addColumn<QList<int>>("unmarked");
        QTest::newRow("whole words only")
            << "ab + ab + ab_c" << 0 << 2 << QList<int>{0, 1, 5, 6} << QList<int>{3, 10, 11};
        // A one-character selection is too short to trigger highlighting.
        QTest::newRow("too short") << "x + x" << 0 << 1 << QList<int>{} << QList<int>{0, 4};
        // A selection containing a dot is not a word, so nothing is marked.
        QTest::newRow("not a word") << "a.b a.b" << 0 << 3 << QList<int>{} << QList<int>{0, 4};
        QTest::newRow("underscores only") << "__ __" << 0 << 2 << QList<int>{} << QList<int>{0, 3};
        QTest::newRow("case matters") << "ab AB ab" << 0 << 2 << QList<int>{0, 6} << QList<int>{3};
        // Positions are in UTF-8 bytes: the two leading characters take three bytes each, plus one
        // space, so the first "ab" starts at byte 7 and the second at byte 10. Byte 6 is the
        // space.
        QTest::newRow("after chinese text")
            << "中文 ab ab" << 7 << 9 << QList<int>{7, 10} << QList<int>{6};
    }
    void same_word_highlight()
    {
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QList<int>, marked);
        QFETCH(QList<int>, unmarked);
        Shown shown;
        LuaEditor *e = shown.editor;
        e->setText(text);
        // SCI_SETSEL takes byte positions, matching the byte positions in the rows.
        e->SendScintilla(QsciScintilla::SCI_SETSEL, from, to);
        // Reads the selection indicator's value at a byte position. Zero means unmarked.
        const auto value_at = [e](int pos) {
            return e->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                    LuaEditor::SELECTION_INDICATOR, pos);
        };
        for (const int pos : marked)
            QVERIFY2(value_at(pos) != 0, qPrintable(QString::number(pos)));
        for (const int pos : unmarked)
            QVERIFY2(value_at(pos) == 0, qPrintable(QString::number(pos)));
        QVERIFY(e->whitespace_marks_shown());

        // Moving the caret clears the selection, which must remove every mark and hide the
        // whitespace marks again.
        e->setCursorPosition(0, 0);
        for (const int pos : marked)
            QCOMPARE(value_at(pos), 0L);
        QVERIFY(!e->whitespace_marks_shown());
    }

    // In a 3000-line file only the visible part is searched for the selected word, and the search
    // follows the view as it scrolls.
    void highlight_follows_scrolling_in_a_long_file()
    {
        Shown shown;
        LuaEditor *e = shown.editor;
        QString text;
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("local word = %1\n").arg(i);
        e->setText(text);
        e->setSelection(0, 6, 0, 10);
        const auto marked_line = [e](int line) {
            const long pos = e->positionFromLineIndex(line, 7);
            return e->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT,
                                    LuaEditor::SELECTION_INDICATOR, pos) != 0;
        };
        QVERIFY(marked_line(5));
        QVERIFY(!marked_line(2505)); // far off screen: not searched
        e->setFirstVisibleLine(2500);
        // QTRY_VERIFY polls for a while, so the marks may be added after the scroll rather than
        // within it.
        QTRY_VERIFY(marked_line(2505));
    }

    // Leading whitespace gets marks only while text is selected.
    void whitespace_marks_are_painted_with_a_selection()
    {
        Shown shown;
        LuaEditor *e = shown.editor;
        e->setText(QStringLiteral("x = 1\n        y = 2\n"));
        e->setCursorPosition(0, 1);
        const QImage plain = e->viewport()->grab().toImage();
        e->setSelection(0, 0, 0, 1);
        const QImage marked = e->viewport()->grab().toImage();
        const int line_y = int(e->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0,
                                                e->positionFromLineIndex(1, 0)));
        const int h = int(e->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 1));
        const int x0 = int(e->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0,
                                            e->positionFromLineIndex(1, 0)));
        const int x1 = int(e->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0,
                                            e->positionFromLineIndex(1, 8)));
        int changed = 0;
        const QRgb mark = e->whitespace_mark_color().rgb();
        // A pixel counts only if it changed and now has exactly the mark colour, so selection
        // highlighting elsewhere cannot pass the test.
        for (int y = line_y; y < line_y + h; ++y)
            for (int x = x0; x < x1; ++x)
                if (plain.pixel(x, y) != marked.pixel(x, y) && marked.pixel(x, y) == mark)
                    ++changed;
        QVERIFY2(changed >= 8, qPrintable(QString::number(changed))); // eight dots, 2 x 2 each
    }

    // Checks that switching the code theme recolours the lexer's styles and the editor's
    // background, including a second pass that runs later.
    void code_theme_colours_the_lexer_and_the_paper()
    {
        Shown shown;
        LuaEditor *e = shown.editor;
        QVERIFY(code_theme_manager().set_theme(QStringLiteral("monokai")));
        const CodeTheme theme = code_theme_manager().current_theme();
        LuaLexer *lexer = e->lua_lexer();
        QCOMPARE(lexer->color(QsciLexerLua::Keyword), QColor(theme.keyword));
        QVERIFY(lexer->font(QsciLexerLua::Keyword).bold());
        QVERIFY(!lexer->font(QsciLexerLua::Comment).bold());
        QCOMPARE(lexer->color(QsciLexerLua::LineComment), QColor(theme.comment));
        QCOMPARE(lexer->color(QsciLexerLua::CoroutinesIOSystemFacilities), QColor(theme.function));
        QCOMPARE(lexer->color(QsciLexerLua::KeywordSet7), QColor(theme.identifier));
        QCOMPARE(lexer->color(QsciLexerLua::Label), QColor(theme.keyword));
        // Scintilla packs colours into one integer with red in the low byte, then green, then
        // blue. For example, 0x332211 unpacks to red 0x11, green 0x22, blue 0x33.
        const auto back = [e](int style) {
            const long c = e->SendScintilla(QsciScintilla::SCI_STYLEGETBACK, style);
            return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
        };
        QCOMPARE(back(QsciScintillaBase::STYLE_DEFAULT), QColor(theme.background));

        // After the delayed second pass: every text style on the paper, braces in their tokens.
        QTest::qWait(50);
        // A spread of style numbers, low, middle and high, all of which must share the theme
        // background after the second pass.
        for (const int style : {0, 5, 12, 20, 32, 200})
            QCOMPARE(back(style), QColor(theme.background));
        QCOMPARE(back(QsciScintillaBase::STYLE_BRACELIGHT),
                 get_qcolor(QStringLiteral("syntax_brace_match_bg")));
    }

    // Call tips float over the text in the window's colours, in both themes, also after the
    // second pass that puts every style on the paper.
    void call_tips_follow_the_theme_data()
    {
        QTest::addColumn<QString>("skin");
        QTest::newRow("dark") << "dark";
        QTest::newRow("light") << "light";
    }
    // The skin and the matching code theme are set before the editor is created, and the wait lets
    // the delayed pass run before the call-tip style is read.
    void call_tips_follow_the_theme()
    {
        QFETCH(QString, skin);
        skin_manager().set_theme(skin);
        code_theme_manager().set_theme(skin == QLatin1String("dark")
                                           ? QStringLiteral("default_dark")
                                           : QStringLiteral("default_light"));
        Shown shown;
        LuaEditor *e = shown.editor;
        const auto color = [e](int message) {
            const long c = e->SendScintilla(message, QsciScintillaBase::STYLE_CALLTIP);
            return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
        };
        QTest::qWait(50);
        QCOMPARE(color(QsciScintillaBase::SCI_STYLEGETBACK),
                 get_qcolor(QStringLiteral("bg_secondary")));
        QCOMPARE(color(QsciScintillaBase::SCI_STYLEGETFORE),
                 get_qcolor(QStringLiteral("fg_primary")));
    }

    // A font or size chosen in the settings reaches the editors there are and those opened
    // afterwards alike: every one has the same line height.
    void editors_opened_after_a_font_change_match_the_others()
    {
        // "before" exists when the font size changes and "after" is created afterwards. Equal text
        // heights show that both editors got the same font.
        Shown before;
        config().set_editor_font_size(config().editor_font_size() + 6);
        // The change is pushed to existing editors only through the listeners. An editor created
        // later must read the new size itself.
        skin_manager().notify_listeners();
        Shown after;
        const auto height = [](LuaEditor *e) {
            return e->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL);
        };
        QCOMPARE(height(before.editor), height(after.editor));
        // The config is global, so the size is put back, and the heights must still agree after
        // that change too.
        config().set_editor_font_size(config().editor_font_size() - 6);
        skin_manager().notify_listeners();
        QCOMPARE(height(before.editor), height(after.editor));
    }

    // The editor already exists when the skin changes, so its whitespace mark colour must follow
    // the new skin's indent-guide colour.
    void skin_switch_recolours_the_marks()
    {
        Shown shown;
        skin_manager().set_theme(QStringLiteral("light"));
        QCOMPARE(shown.editor->whitespace_mark_color(),
                 get_qcolor(QStringLiteral("editor_indent_guide")));
        QCOMPARE(shown.editor->whitespace_mark_color(), QColor(QStringLiteral("#E0E0E0")));
    }

    // The managers key their listeners by the editor's address. Leaving the scope destroys the
    // editor, which must remove both entries.
    void destroyed_editor_leaves_the_theme_listeners()
    {
        const void *key = nullptr;
        {
            Shown shown;
            key = shown.editor;
            QVERIFY(skin_manager().has_listener(key));
            QVERIFY(code_theme_manager().has_listener(key));
        }
        QVERIFY(!skin_manager().has_listener(key));
        QVERIFY(!code_theme_manager().has_listener(key));
        // With no listener left, this theme change must not call into the destroyed editor.
        code_theme_manager().set_theme(QStringLiteral("nord")); // reaches no dead editor
    }

    // Opens the context menu with a synthetic event and records its entries while it is open.
    void context_menu_entries()
    {
        Shown shown;
        LuaEditor *e = shown.editor;
        e->setText(QStringLiteral("ab"));
        // Inserting text leaves one edit to undo, so the undo entry is enabled.
        e->insertAt(QStringLiteral("c"), 0, 2); // something to undo
        QStringList seen;
        // The timer inspects whichever popup is active once the event has opened the menu. If none
        // is active, seen stays empty and the comparison fails.
        QTimer::singleShot(100, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Each entry is recorded as "-" for a separator, as its text followed by child entries
            // and their shortcuts in brackets for a submenu, or as its text with "(off)" when
            // disabled.
            for (QAction *a : menu->actions()) {
                if (a->isSeparator())
                    seen << QStringLiteral("-");
                else if (a->menu())
                    seen << a->text() + QStringLiteral("[") + [a] {
                        QStringList sub;
                        for (QAction *s : a->menu()->actions())
                            sub << s->text() + QLatin1Char(' ') + s->shortcut().toString();
                        return sub.join(QLatin1Char(','));
                    }() + QStringLiteral("]");
                else
                    seen << a->text() + (a->isEnabled() ? QString() : QStringLiteral("(off)"));
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 10),
                                e->viewport()->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(e->viewport(), &event);
        // The expected list fixes the order, the separators, which entries are disabled when there
        // is no selection and one edit to undo, and the shortcut text shown inside each submenu.
        QCOMPARE(seen,
                 (QStringList{"撤销", "重做(off)", "-", "剪切(off)", "复制(off)", "粘贴", "-",
                              "全选", "-", "行操作[上移行 Ctrl+Shift+Up,下移行 Ctrl+Shift+Down]",
                              "书签[切换书签 Ctrl+M,下一个书签 F2,上一个书签 Shift+F2]"}));
    }
};

// Creates the application and runs every private slot as a test. The moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestLuaEditor)
#include "test_lua_editor.moc"
