#include "ui/modules/lua_editor/lua_editor.h"

#include "ui/modules/lua_editor/completion_popup.h"
#include "ui/modules/lua_editor/lua_editor_host.h"
#include "ui/modules/lua_editor/lua_text_context.h"

#include <QKeyEvent>
#include <QLoggingCategory>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lc_lua_editor)

namespace {

constexpr Qt::KeyboardModifiers COMMAND_MODIFIERS =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool is_toggle_comment_key(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Slash && (e->modifiers() & Qt::ControlModifier) &&
           !(e->modifiers() & Qt::ShiftModifier);
}

// The one character a key press types, or a null character for anything else.
QChar typed_char(const QKeyEvent *e)
{
    if (e->modifiers() & COMMAND_MODIFIERS)
        return {};
    const QString text = e->text();
    return text.size() == 1 ? text.at(0) : QChar();
}

// A key that types into the text (a character, or Backspace) rather than moving about.
bool is_typing_key(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_Backspace)
        return !(e->modifiers() & COMMAND_MODIFIERS);
    const QChar c = typed_char(e);
    return !c.isNull() && c.isPrint();
}

// The keys the completion hook takes while the list is shown: they work the list.
bool handled_by_list(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

bool LuaEditor::is_save_key(const QKeyEvent *e) const
{
    return e->key() == Qt::Key_S && (e->modifiers() & Qt::ControlModifier) &&
           !(e->modifiers() & Qt::ShiftModifier);
}

// Keys the editor's own handling serves before any shortcut: claiming them in the override
// keeps window and registry shortcuts from taking them away.
bool LuaEditor::claims_key(const QKeyEvent *e) const
{
    if (is_save_key(e) || is_toggle_comment_key(e))
        return true;
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return !(e->modifiers() & COMMAND_MODIFIERS);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return m_popup && m_popup->isVisible() && !(e->modifiers() & COMMAND_MODIFIERS);
    default:
        return false;
    }
}

bool LuaEditor::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (claims_key(key)) {
            key->accept();
            return true;
        }
    }
    return QsciScintilla::event(e);
}

void LuaEditor::run_save_command()
{
    if (auto *host = dynamic_cast<LuaEditorHost *>(window()))
        host->save_current_editor();
    else
        Q_EMIT save_requested();
}

void LuaEditor::keyPressEvent(QKeyEvent *e)
{
    if (is_save_key(e)) {
        run_save_command();
        return;
    }
    // Keys that work the list keep it; what they do to the caret is the list's business.
    const bool list_key = m_popup && m_popup->isVisible() && handled_by_list(e);
    ++m_key_depth;
    bool handled = false;
    try {
        handled = handle_key(e);
    } catch (const std::exception &error) {
        qCWarning(lc_lua_editor).noquote() << "[LuaEditor] key handling failed:" << error.what();
        handled = false;
    } catch (...) {
        qCWarning(lc_lua_editor).noquote() << "[LuaEditor] key handling failed";
        handled = false;
    }
    if (!handled) {
        QsciScintilla::keyPressEvent(e);
        schedule_completion_update(e);
    }
    --m_key_depth;
    // Typing keeps the completion list with the word it is for; any other key (arrows, Home,
    // a Return that broke the line) leaves that word behind.
    if (is_typing_key(e))
        m_typed_caret = SendScintilla(SCI_GETCURRENTPOS);
    else if (!list_key)
        cancel_completion();
}

// Steps 1 to 6 of the key handling; false leaves the key to the component.
bool LuaEditor::handle_key(QKeyEvent *e)
{
    if (completion_hook(e))
        return true;
    if (is_toggle_comment_key(e)) {
        toggle_comment();
        return true;
    }
    if (handle_tab(e))
        return true;

    const QChar typed = typed_char(e);
    if (!typed.isNull()) {
        // A closer, quotes included, typed in front of the same character steps over it.
        for (const auto &[opener, closer] : BRACKET_PAIRS) {
            if (typed == closer && step_over_closer(closer))
                return true;
        }
        for (const auto &[opener, closer] : BRACKET_PAIRS) {
            if (typed == opener && pairs_here(opener) && type_opener(opener, closer)) {
                schedule_completion_update(e);
                return true;
            }
        }
    }
    if (e->key() == Qt::Key_Backspace && !(e->modifiers() & COMMAND_MODIFIERS) && delete_pair()) {
        schedule_completion_update(e);
        return true;
    }
    return false;
}

// Whether a typed opener gets its closer here. A quote does not in a comment (prose has
// apostrophes), and a single quote does not right after a letter or digit ("don't").
bool LuaEditor::pairs_here(QChar opener)
{
    if (opener != QLatin1Char('"') && opener != QLatin1Char('\''))
        return true;
    if (hasSelectedText())
        return true; // wrapping a selection in quotes is asked for, wherever it is
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    if (lua_text_context::is_inside_comment(this, pos))
        return false;
    if (opener == QLatin1Char('\'') && pos > 0) {
        int line, column;
        getCursorPosition(&line, &column);
        const QString before = text(line).left(column);
        if (!before.isEmpty()) {
            const QChar c = before.back();
            if (c.isLetterOrNumber() || c == QLatin1Char('_'))
                return false;
        }
    }
    return true;
}

bool LuaEditor::handle_tab(QKeyEvent *e)
{
    if (e->modifiers() & COMMAND_MODIFIERS)
        return false;
    if (e->key() == Qt::Key_Backtab) {
        unindent_lines();
        return true;
    }
    if (e->key() != Qt::Key_Tab)
        return false;
    if (e->modifiers() & Qt::ShiftModifier)
        unindent_lines();
    else if (hasSelectedText())
        indent_lines();
    else
        return false; // the component types a tab character
    return true;
}

bool LuaEditor::type_opener(QChar opener, QChar closer)
{
    if (isReadOnly())
        return false;
    beginUndoAction();
    if (hasSelectedText()) {
        int l1, c1, l2, c2;
        getSelection(&l1, &c1, &l2, &c2);
        const QString selected = selectedText();
        replaceSelectedText(opener + selected + closer);
        // The wrapped text stays selected inside the pair, ready for another pair.
        const int start = positionFromLineIndex(l1, c1) + 1;
        const int end = start + int(selected.toUtf8().size());
        SendScintilla(SCI_SETSEL, start, end);
    } else {
        int line, column;
        getCursorPosition(&line, &column);
        insert(QString(opener) + closer);
        setCursorPosition(line, column + 1);
    }
    endUndoAction();
    // The pair is typed here, not by the component, so its call tip is asked for here.
    if (opener == QLatin1Char('('))
        callTip();
    return true;
}

bool LuaEditor::step_over_closer(QChar closer)
{
    if (hasSelectedText())
        return false;
    const int pos = int(SendScintilla(SCI_GETCURRENTPOS));
    if (pos >= length() || SendScintilla(SCI_GETCHARAT, pos) != closer.unicode())
        return false;
    SendScintilla(SCI_GOTOPOS, pos + 1);
    return true;
}

bool LuaEditor::delete_pair()
{
    if (hasSelectedText() || isReadOnly())
        return false;
    const int pos = int(SendScintilla(SCI_GETCURRENTPOS));
    if (pos <= 0 || pos >= length())
        return false;
    const auto left = QChar(char16_t(SendScintilla(SCI_GETCHARAT, pos - 1) & 0xff));
    const auto right = QChar(char16_t(SendScintilla(SCI_GETCHARAT, pos) & 0xff));
    for (const auto &[opener, closer] : BRACKET_PAIRS) {
        if (left == opener && right == closer) {
            SendScintilla(SCI_DELETERANGE, pos - 1, 2);
            return true;
        }
    }
    return false;
}
