/*
 * Implements the editor's line, fold, bookmark, comment, indent, zoom and bracket commands on the
 * Scintilla component, and binds each one to a shortcut id from the registry. Multi-line edits run
 * inside one undo action, so a single undo reverts the whole command. They go through
 * replace_range or insertAt, and the positions they pass to Scintilla come from line_start and
 * line_end_with_eol. The helpers treat a line's text as including its line end, which swapped and
 * without_line_end depend on. bind_shortcuts first removes matching keys from the component's own
 * key map so that the registry's commands receive those keys.
 */
#include "ui/modules/lua_editor/lua_editor.h"

#include "core/editor/template_expansion.h"
#include "core/shortcut_registry.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QKeySequence>

namespace {

// Must equal the length of INDENT_SPACES: indent_lines advances the caret by this many columns and
// unindent_lines deletes this many bytes.
constexpr int INDENT_WIDTH = 4;
const QString INDENT_SPACES = QStringLiteral("    ");
// The Lua line comment marker; toggle_comment inserts it at column 0 and removes it from just
// after the indentation.
const QString COMMENT = QStringLiteral("--");

// The line end a line's text carries ("\r\n", "\n", "\r" or nothing for the last line).
QString line_end_of(const QString &line)
{
    // Checked before the single characters so that "\r\n" is not taken as a lone "\r" or "\n"; for
    // "a\r\n" the result has size 2.
    if (line.endsWith(QLatin1String("\r\n")))
        return QStringLiteral("\r\n");
    if (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        return line.right(1);
    return {};
}

QString without_line_end(const QString &line)
{
    // For example "foo\n" (4 characters) loses 1 and gives "foo"; a last line without a line end
    // comes back unchanged.
    return line.left(line.size() - line_end_of(line).size());
}

// Two adjacent lines in swapped order. Lines stay whole: when the lower one is the document's
// last and has no line end, it takes the upper one's, and the upper one ends up without.
QString swapped(const QString &upper, const QString &lower)
{
    // When the lower line has its own line end, both lines are whole and can simply be
    // concatenated; for upper "a\n" and a last line "b", the result is "b" + "\n" + "a" = "b\na".
    if (!line_end_of(lower).isEmpty())
        return lower + upper;
    return lower + line_end_of(upper) + without_line_end(upper);
}

} // namespace

int LuaEditor::caret_line() const
{
    int line, column;
    getCursorPosition(&line, &column);
    return line;
}

int LuaEditor::line_start(int line) const
{
    // This is a byte position in the document, not a character index into text(line).
    return int(SendScintilla(SCI_POSITIONFROMLINE, line));
}

int LuaEditor::line_end_with_eol(int line) const
{
    // The start of the next line, so the range includes this line's end; the last line has no next
    // line, so the document end is used instead.
    return line + 1 < lines() ? line_start(line + 1) : length();
}

void LuaEditor::replace_range(int start, int end, const QString &text)
{
    // Scintilla's target positions and the replacement length are in bytes, so the text is passed
    // as UTF-8 together with its byte count.
    const QByteArray bytes = text.toUtf8();
    SendScintilla(SCI_SETTARGETSTART, start);
    SendScintilla(SCI_SETTARGETEND, end);
    SendScintilla(SCI_REPLACETARGET, bytes.size(), bytes.constData());
}

// With a selection, its first to its last line (the last counts even when the selection ends at
// its column 0); otherwise the caret line.
void LuaEditor::affected_lines(int *first, int *last) const
{
    if (hasSelectedText()) {
        int c1, c2;
        getSelection(first, &c1, last, &c2);
    } else {
        *first = *last = caret_line();
    }
}

void LuaEditor::fold_current()
{
    int line = caret_line();
    // A line that is not a fold header folds its enclosing header instead; GETFOLDPARENT gives -1
    // at top level, and the check below skips that case.
    if (!(SendScintilla(SCI_GETFOLDLEVEL, line) & SC_FOLDLEVELHEADERFLAG))
        line = int(SendScintilla(SCI_GETFOLDPARENT, line));
    if (line >= 0)
        foldLine(line);
}

void LuaEditor::unfold_current()
{
    const int line = caret_line();
    // Acts only on a header line; foldLine toggles, so it expands the fold when the header is
    // collapsed.
    if (SendScintilla(SCI_GETFOLDLEVEL, line) & SC_FOLDLEVELHEADERFLAG)
        foldLine(line);
}

void LuaEditor::fold_all_points()
{
    // foldAll toggles: it unfolds everything if any line is folded, otherwise it folds; true
    // includes nested fold points, while false only affects top-level ones.
    foldAll(true);
}

void LuaEditor::unfold_top_level()
{
    foldAll(false);
}

void LuaEditor::toggle_bookmark()
{
    const int line = caret_line();
    // markersAtLine returns a bitmask, so the bookmark is present when bit BOOKMARK_MARKER is set.
    if (markersAtLine(line) & (1u << BOOKMARK_MARKER))
        markerDelete(line, BOOKMARK_MARKER);
    else
        markerAdd(line, BOOKMARK_MARKER);
}

void LuaEditor::next_bookmark()
{
    const unsigned mask = 1u << BOOKMARK_MARKER;
    int found = markerFindNext(caret_line() + 1, mask);
    if (found < 0)
        found = markerFindNext(0, mask);
    if (found >= 0) {
        setCursorPosition(found, 0);
        ensureLineVisible(found);
    }
}

void LuaEditor::prev_bookmark()
{
    const unsigned mask = 1u << BOOKMARK_MARKER;
    const int line = caret_line();
    int found = line > 0 ? markerFindPrevious(line - 1, mask) : -1;
    if (found < 0)
        found = markerFindPrevious(lines() - 1, mask);
    if (found >= 0) {
        setCursorPosition(found, 0);
        ensureLineVisible(found);
    }
}

void LuaEditor::duplicate_line()
{
    int line, column;
    getCursorPosition(&line, &column);
    const QString current = text(line);
    beginUndoAction();
    // The last line has no line end, so its copy is appended after it behind a new "\n"; any other
    // line is inserted whole at the start of the next line.
    if (line_end_of(current).isEmpty())
        insertAt(QStringLiteral("\n") + current, line, int(current.size()));
    else
        insertAt(current, line + 1, 0);
    endUndoAction();
    // The caret moves to the copy at the same column.
    setCursorPosition(line + 1, column);
}

void LuaEditor::delete_line()
{
    SendScintilla(SCI_LINEDELETE);
}

void LuaEditor::join_lines()
{
    const int line = caret_line();
    // The last line has nothing to join with.
    if (line + 1 >= lines())
        return;
    const QString current = without_line_end(text(line));
    const QString next = text(line + 1);
    // The next line's indentation is dropped: "x = 1\n" and "    + 2" give "x = 1 + 2". The next
    // line's own line end is kept.
    const QString joined = current + QLatin1Char(' ') + next.mid(leading_whitespace(next).size());
    beginUndoAction();
    // The range spans both lines, including the second one's line end, which joined still carries.
    replace_range(line_start(line), line_end_with_eol(line + 1), joined);
    endUndoAction();
    // Puts the caret on the inserted space, at the point where the two lines meet.
    setCursorPosition(line, int(current.size()));
}

void LuaEditor::move_line_up()
{
    int line, column;
    getCursorPosition(&line, &column);
    if (line <= 0)
        return;
    beginUndoAction();
    // Replaces both whole lines at once; swapped keeps each line paired with a line end, so the
    // line count does not change.
    replace_range(line_start(line - 1), line_end_with_eol(line),
                  swapped(text(line - 1), text(line)));
    endUndoAction();
    setCursorPosition(line - 1, column);
}

void LuaEditor::move_line_down()
{
    int line, column;
    getCursorPosition(&line, &column);
    if (line + 1 >= lines())
        return;
    beginUndoAction();
    replace_range(line_start(line), line_end_with_eol(line + 1),
                  swapped(text(line), text(line + 1)));
    endUndoAction();
    setCursorPosition(line + 1, column);
}

void LuaEditor::select_line()
{
    const int line = caret_line();
    SendScintilla(SCI_SETSEL, line_start(line), line_end_with_eol(line));
}

void LuaEditor::toggle_comment()
{
    int first, last;
    affected_lines(&first, &last);
    beginUndoAction();
    // Each line is decided on its own, so a mix of commented and plain lines flips line by line. "
    // --x" becomes "    x", while "  y" becomes "--  y" because the marker is inserted at column
    // 0.
    for (int line = last; line >= first; --line) {
        const QString content = without_line_end(text(line));
        const int indent = int(leading_whitespace(content).size());
        if (QStringView(content).mid(indent).startsWith(COMMENT)) {
            const int at = positionFromLineIndex(line, indent);
            // DELETERANGE takes a byte length; "--" is ASCII, so its character count equals its
            // byte count.
            SendScintilla(SCI_DELETERANGE, at, COMMENT.size());
        } else {
            insertAt(COMMENT, line, 0);
        }
    }
    endUndoAction();
}

void LuaEditor::indent_lines()
{
    // Without a selection, four spaces are typed at the caret instead of indenting the line.
    if (!hasSelectedText()) {
        int line, column;
        getCursorPosition(&line, &column);
        insertAt(INDENT_SPACES, line, column);
        setCursorPosition(line, column + INDENT_WIDTH);
        return;
    }
    int first, last;
    affected_lines(&first, &last);
    beginUndoAction();
    for (int line = last; line >= first; --line)
        insertAt(INDENT_SPACES, line, 0);
    endUndoAction();
}

void LuaEditor::unindent_lines()
{
    int first, last;
    affected_lines(&first, &last);
    beginUndoAction();
    for (int line = last; line >= first; --line) {
        const QString content = text(line);
        int remove = 0;
        // Removes one full four-space indent or one tab; a line starting with 1 to 3 spaces is
        // left unchanged.
        if (content.startsWith(INDENT_SPACES))
            remove = INDENT_WIDTH;
        else if (content.startsWith(QLatin1Char('\t')))
            remove = 1;
        if (remove > 0)
            SendScintilla(SCI_DELETERANGE, line_start(line), remove);
    }
    endUndoAction();
}

void LuaEditor::zoom_in()
{
    zoomIn();
}

void LuaEditor::zoom_out()
{
    zoomOut();
}

void LuaEditor::zoom_reset()
{
    // Zoom level 0 is the component's unzoomed font size.
    zoomTo(0);
}

void LuaEditor::goto_matching_bracket()
{
    moveToMatchingBrace();
}

void LuaEditor::bind_shortcuts()
{
    struct Binding
    {
        const char *id;
        void (LuaEditor::*command)();
        // Defaults to WidgetShortcut; only toggle_comment also fires when a child widget has
        // focus.
        Qt::ShortcutContext context = Qt::WidgetShortcut;
    };
    const Binding bindings[] = {
        {"editor.fold", &LuaEditor::fold_current},
        {"editor.unfold", &LuaEditor::unfold_current},
        {"editor.fold_all", &LuaEditor::fold_all_points},
        {"editor.unfold_all", &LuaEditor::unfold_top_level},
        {"bookmark.toggle", &LuaEditor::toggle_bookmark},
        {"bookmark.next", &LuaEditor::next_bookmark},
        {"bookmark.prev", &LuaEditor::prev_bookmark},
        {"editor.duplicate_line", &LuaEditor::duplicate_line},
        {"editor.delete_line", &LuaEditor::delete_line},
        {"editor.join_lines", &LuaEditor::join_lines},
        {"editor.move_line_up", &LuaEditor::move_line_up},
        {"editor.move_line_down", &LuaEditor::move_line_down},
        {"editor.select_line", &LuaEditor::select_line},
        {"editor.toggle_comment", &LuaEditor::toggle_comment, Qt::WidgetWithChildrenShortcut},
        {"editor.indent", &LuaEditor::indent_lines},
        {"editor.unindent", &LuaEditor::unindent_lines},
        {"editor.zoom_in", &LuaEditor::zoom_in},
        {"editor.zoom_out", &LuaEditor::zoom_out},
        {"editor.zoom_reset", &LuaEditor::zoom_reset},
        {"editor.goto_bracket", &LuaEditor::goto_matching_bracket},
    };
    // Where the component's own key map uses a registry key (Ctrl+D, Ctrl+L, Ctrl+], Ctrl+/,
    // Ctrl+Shift+Up ...), the registry's command wins: the component would otherwise claim the
    // key before any shortcut sees it. Tab and Shift+Tab stay with the component, whose Tab the
    // key handling relies on.
    const QList<QsciCommand *> commands = standardCommands()->commands();
    for (const Binding &b : bindings) {
        const QString id = QString::fromLatin1(b.id);
        if (id != QLatin1String("editor.indent") && id != QLatin1String("editor.unindent")) {
            for (const QString &key : get_keys(id)) {
                const QKeySequence sequence(key);
                if (sequence.isEmpty())
                    continue;
                // Only the first key of the sequence is compared, since each component command
                // holds a single key combination. For example, "Ctrl+D" is cleared from every
                // command's primary or alternate key that equals it.
                const int combined = sequence[0].toCombined();
                for (QsciCommand *command : commands) {
                    if (command->key() == combined)
                        command->setKey(0);
                    if (command->alternateKey() == combined)
                        command->setAlternateKey(0);
                }
            }
        }
        // The pointer-to-member is copied into the lambda, which calls it on this when the
        // shortcut fires.
        const auto command = b.command;
        bind_shortcut(
            this, id, [this, command] { (this->*command)(); }, b.context);
    }
}
