/*
 * Loads completion and call-tip data and drives the completion popup. Typing a word character, or
 * Backspace, restarts a 50 ms single-shot timer. When the timer fires, run_completion_update
 * either opens the popup for the word before the caret or refilters the popup that is open.
 * m_pending carries that choice from the key press to the timeout, and caret_moved clears it when
 * the caret moves outside typing. The popup is created on first use and takes over the loaded
 * items. Choosing an item replaces the typed prefix with plain text or an expanded template in a
 * single undo action.
 */
#include "ui/modules/lua_editor/lua_editor.h"

#include "core/editor/completion_data.h"
#include "core/editor/template_expansion.h"
#include "ui/modules/lua_editor/completion_popup.h"
#include "ui/modules/lua_editor/lua_lexer.h"
#include "ui/modules/lua_editor/lua_text_context.h"

#include <Qsci/qsciapis.h>

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lc_lua_editor)

namespace {

// Each key restarts the single-shot timer, so a burst of typing produces one update 50 ms after
// the last key.
constexpr int UPDATE_DELAY_MS = 50;

bool is_prefix_char(QChar c)
{
    // "." and ":" also start an update, so typing after a table or method access brings the list
    // up.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
           c == QLatin1Char(':');
}

} // namespace

// Call-tip words from the data file; QScintilla prepares them off the GUI thread.
void LuaEditor::set_up_api_words()
{
    const QString path = completion_data::default_path();
    const completion_data::ApiWords data = completion_data::read_api_words(path);
    if (!data.found)
        qCWarning(lc_lua_editor).noquote()
            << QStringLiteral("[LuaEditor] Completions file not found: ") + path;
    else if (!data.error.isEmpty())
        qCWarning(lc_lua_editor).noquote()
            << QStringLiteral("[LuaEditor] Failed to load completions: ") + data.error;
    // Created even when loading failed, in which case it simply has no words; the lexer uses it
    // for call tips.
    m_api = new QsciAPIs(m_lexer);
    for (const QString &word : data.words)
        m_api->add(word);
    m_api->prepare();
}

void LuaEditor::set_up_completion()
{
    const completion_data::Items data =
        completion_data::read_items(completion_data::default_path());
    if (!data.error.isEmpty())
        qCWarning(lc_lua_editor).noquote()
            << QStringLiteral("[LuaEditor] Failed to load completion items: ") + data.error;
    // Kept here only until the popup is first created, which takes them over.
    m_completion_items = data.items;

    m_completion_timer = new QTimer(this);
    m_completion_timer->setSingleShot(true);
    m_completion_timer->setInterval(UPDATE_DELAY_MS);
    connect(m_completion_timer, &QTimer::timeout, this, &LuaEditor::run_completion_update);
    connect(this, &QsciScintilla::cursorPositionChanged, this, &LuaEditor::caret_moved);
}

void LuaEditor::caret_moved()
{
    // Typing moves the caret within the key press (or reports it later, where the key left it);
    // any other move is a click, a jump or a command, and the list's word is no longer there.
    if (m_key_depth == 0 && SendScintilla(SCI_GETCURRENTPOS) != m_typed_caret)
        cancel_completion();
}

void LuaEditor::cancel_completion()
{
    m_completion_timer->stop();
    m_pending = PendingCompletion::None;
    if (m_popup && m_popup->isVisible())
        m_popup->hide();
}

CompletionPopup *LuaEditor::completion_popup()
{
    if (!m_popup) {
        m_popup = new CompletionPopup(this);
        // std::exchange leaves m_completion_items empty, so after this the items live only in the
        // popup.
        m_popup->set_items(std::exchange(m_completion_items, {}));
        connect(m_popup, &CompletionPopup::item_selected, this, &LuaEditor::insert_completion);
    }
    return m_popup;
}

// While the popup shows, the keys that work the list are its own.
bool LuaEditor::completion_hook(QKeyEvent *e)
{
    if (!m_popup || !m_popup->isVisible())
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The word is typed out already: the key means a new line, not a choice.
        if (m_popup->current_name() == current_prefix()) {
            m_popup->hide();
            return false;
        }
        m_popup->select_current();
        return true;
    case Qt::Key_Tab:
        m_popup->select_current();
        return true;
    case Qt::Key_Escape:
        m_popup->hide();
        return true;
    case Qt::Key_Up:
        m_popup->move_selection(-1);
        return true;
    case Qt::Key_Down:
        m_popup->move_selection(1);
        return true;
    default:
        return false;
    }
}

void LuaEditor::schedule_completion_update(const QKeyEvent *e)
{
    // Backspace only refilters an open list and never opens one; run_completion_update ignores
    // Refilter when no popup is visible.
    if (e->key() == Qt::Key_Backspace) {
        m_pending = PendingCompletion::Refilter;
        m_completion_timer->start();
        return;
    }
    // Key chords with a command modifier are shortcuts, not typing, and never open the list.
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    const QString typed = e->text();
    if (typed.size() == 1 && is_prefix_char(typed.at(0))) {
        m_pending = PendingCompletion::Show;
        m_completion_timer->start();
    }
}

void LuaEditor::run_completion_update()
{
    // Read and reset together, so a later timeout with no new key press does nothing.
    const PendingCompletion pending = std::exchange(m_pending, PendingCompletion::None);
    const QString prefix = current_prefix();
    if (pending == PendingCompletion::Show) {
        // Prose in comments and text in strings are not code to complete.
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        // caret - 1 is the character just typed; if that character lies in a comment or string, no
        // list is shown.
        if (!prefix.isEmpty() && !lua_text_context::is_comment_or_string(this, caret - 1))
            completion_popup()->show_popup(prefix);
    } else if (pending == PendingCompletion::Refilter && m_popup && m_popup->isVisible()) {
        if (prefix.isEmpty())
            m_popup->hide();
        else
            m_popup->update_prefix(prefix);
    }
}

QString LuaEditor::current_prefix() const
{
    int line, column;
    getCursorPosition(&line, &column);
    return completion_prefix(text(line), column);
}

void LuaEditor::insert_completion(const CompletionItem &item)
{
    int line, column;
    getCursorPosition(&line, &column);
    const QString line_text = text(line);
    // For line "  pri" with the caret at column 5, the prefix is "pri" (3), so start is 2 and
    // columns 2 to 5 are replaced.
    const int start = column - int(completion_prefix(line_text, column).size());
    beginUndoAction();
    setSelection(line, start, line, column);
    if (item.is_template()) {
        const TemplateExpansion expansion =
            TemplateExpansion::expand(item.template_text, leading_whitespace(line_text));
        replaceSelectedText(expansion.text);
        int caret_line, caret_column;
        // The expansion reports where the caret goes, measured from the prefix start, since a
        // template can span several lines.
        expansion.caret(line, start, &caret_line, &caret_column);
        setCursorPosition(caret_line, caret_column);
    } else {
        const QString inserted = item.insert_text();
        replaceSelectedText(inserted);
        setCursorPosition(line, start + int(inserted.size()));
    }
    endUndoAction();
    // Returns keyboard focus to the editor after a choice made in the popup.
    setFocus();
}
