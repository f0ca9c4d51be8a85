/*
 * Runs find, replace and go-to-line against whatever editor the source function returns at the
 * moment of each call. The find dialog is made once by ensure_dialog, and its four request signals
 * are wired at that point. Each request asks the source again, so a request made after switching
 * pages acts on the newly current editor. show_find and show_replace share show_dialog and differ
 * only in the mode flag.
 */
#include "ui/window/find_commands.h"

#include "ui/modules/dialogs/find_replace_dialog.h"
#include "ui/modules/dialogs/goto_line_dialog.h"
#include "ui/modules/lua_editor/editor_search.h"

#include <Qsci/qsciscintilla.h>

#include <QWidget>

using editor_search::SearchOutcome;
using editor_search::SearchQuery;

FindCommands::FindCommands(QWidget *window, EditorSource current_editor)
    : QObject(window), m_window(window), m_current_editor(std::move(current_editor))
{
}

void FindCommands::show_find()
{
    show_dialog(false);
}

void FindCommands::show_replace()
{
    show_dialog(true);
}

void FindCommands::show_dialog(bool replace_mode)
{
    QsciScintilla *editor = m_current_editor();
    if (!editor)
        return;
    FindReplaceDialog *dialog = ensure_dialog();
    dialog->set_replace_mode(replace_mode);
    // Only a selection replaces the find text; without one the dialog keeps whatever text it last
    // held.
    if (editor->hasSelectedText())
        dialog->set_find_text(editor->selectedText());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

FindReplaceDialog *FindCommands::ensure_dialog()
{
    if (m_dialog)
        return m_dialog;
    m_dialog = new FindReplaceDialog(m_window);
    // Runs one search operation on the current editor and shows its outcome in the dialog.
    auto run = [this](auto operation) {
        QsciScintilla *editor = m_current_editor();
        if (!editor || !m_dialog)
            return;
        const SearchOutcome outcome = operation(editor);
        m_dialog->set_status(outcome.status, outcome.error);
    };
    connect(m_dialog, &FindReplaceDialog::find_next, this,
            [run](const QString &text, bool cs, bool ww, bool re) {
                // The inner lambda captures the signal's arguments by reference, which holds
                // because run calls it before the slot returns.
                run([&](QsciScintilla *e) {
                    return editor_search::find_next(e, SearchQuery{text, cs, ww, re});
                });
            });
    connect(m_dialog, &FindReplaceDialog::find_prev, this,
            [run](const QString &text, bool cs, bool ww, bool re) {
                run([&](QsciScintilla *e) {
                    return editor_search::find_prev(e, SearchQuery{text, cs, ww, re});
                });
            });
    connect(m_dialog, &FindReplaceDialog::replace_one, this,
            [run](const QString &text, const QString &with, bool cs, bool ww, bool re) {
                run([&](QsciScintilla *e) {
                    return editor_search::replace_one(e, SearchQuery{text, cs, ww, re}, with);
                });
            });
    connect(m_dialog, &FindReplaceDialog::replace_all, this,
            [run](const QString &text, const QString &with, bool cs, bool ww, bool re) {
                run([&](QsciScintilla *e) {
                    return editor_search::replace_all(e, SearchQuery{text, cs, ww, re}, with);
                });
            });
    return m_dialog;
}

void FindCommands::goto_line()
{
    QsciScintilla *editor = m_current_editor();
    if (!editor)
        return;
    int line = 0;
    int index = 0;
    editor->getCursorPosition(&line, &index);
    // Caret lines are 0-based and the dialog's are 1-based: a caret on the first line opens the
    // dialog at 1, with editor->lines() as the upper bound.
    GotoLineDialog dialog(line + 1, editor->lines(), m_window);
    // The modal dialog runs its own event loop, so the editor is held through a QPointer and the
    // jump is skipped if the editor was destroyed in the meantime.
    QPointer<QsciScintilla> target(editor);
    connect(&dialog, &GotoLineDialog::goto_line, this, [target](int n) {
        if (target)
            editor_search::goto_line(target, n);
    });
    dialog.exec();
}
