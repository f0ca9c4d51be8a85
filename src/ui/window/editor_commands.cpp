/*
 * Gives the window's editor commands one place on the left panel. File commands pass straight to
 * the panel, find, replace and go-to pass to a FindCommands that fetches the current editor
 * through a callback, and undo and redo act on the focused editor. It keeps the split actions
 * enabled in step with the editor groups, re-emits the caret moves of whichever editor is current,
 * and on exit asks about unsaved documents and saves them one by one.
 */
#include "ui/window/editor_commands.h"

#include "ui/modules/dialogs/unsaved_questions.h"
#include "ui/modules/lua_editor/editor_search.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/script_toolbar.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/editor_group.h"
#include "ui/modules/widgets/page_saving.h"
#include "ui/modules/widgets/split_editor_container.h"
#include "ui/window/find_commands.h"

#include <QAction>
#include <QApplication>
#include <QSet>

namespace {

// The close sequence's own filter, as it has always read.
const QString EXIT_SAVE_FILTER = QStringLiteral("Lua Files (*.lua);;All Files (*)");

// What identifies a document across the views that share it.
quintptr document_id(const LuaEditorWidget *page)
{
    // Views that share one Scintilla document return the same document pointer, so it serves as
    // the key for listing a document only once.
    return quintptr(page->editor()->SendScintilla(QsciScintillaBase::SCI_GETDOCPOINTER));
}

} // namespace

EditorCommands::EditorCommands(QWidget *window, LeftPanel *panel)
    : QObject(window), m_window(window), m_panel(panel),
      m_find(new FindCommands(window, [this]() -> QsciScintilla * { return current_text(); }))
{
    ScriptToolBar *toolbar = panel->toolbar();
    connect(toolbar, &ScriptToolBar::find_clicked, m_find, &FindCommands::show_find);
    connect(toolbar, &ScriptToolBar::replace_clicked, m_find, &FindCommands::show_replace);
    connect(toolbar, &ScriptToolBar::goto_clicked, m_find, &FindCommands::goto_line);
    connect(panel->editor_container(), &SplitEditorContainer::group_count_changed, this,
            &EditorCommands::update_split_actions);
    connect(panel->editor_container(), &SplitEditorContainer::current_editor_changed, this,
            &EditorCommands::follow_current_caret);
}

void EditorCommands::follow_current_caret()
{
    // The previous editor's connection is dropped first; otherwise caret moves in an editor that
    // is no longer current would still be emitted.
    disconnect(m_caret_connection);
    LuaEditor *editor = current_text();
    if (!editor)
        return;
    m_caret_connection =
        connect(editor, &LuaEditor::cursor_position_changed, this, &EditorCommands::caret_moved);
    int line = 0, column = 0;
    editor->getCursorPosition(&line, &column);
    // Emitted at once so listeners show the new editor's position before its caret first moves.
    Q_EMIT caret_moved(line, column);
}

void EditorCommands::new_file()
{
    m_panel->new_file();
}

void EditorCommands::open_file()
{
    m_panel->open_file_dialog();
}

void EditorCommands::save()
{
    m_panel->save_current();
}

void EditorCommands::save_as()
{
    m_panel->save_current_as();
}

void EditorCommands::close_tab()
{
    m_panel->close_current_tab();
}

void EditorCommands::undo()
{
    if (LuaEditor *editor = edit_target())
        editor->undo();
}

void EditorCommands::redo()
{
    if (LuaEditor *editor = edit_target())
        editor->redo();
}

void EditorCommands::show_find()
{
    m_find->show_find();
}

void EditorCommands::show_replace()
{
    m_find->show_replace();
}

void EditorCommands::goto_line()
{
    m_find->goto_line();
}

void EditorCommands::split_right()
{
    m_panel->split_editor_right();
    update_split_actions();
}

void EditorCommands::close_group()
{
    m_panel->close_editor_group();
    update_split_actions();
}

void EditorCommands::toggle_outline()
{
    if (LuaEditorWidget *page = m_panel->current_editor())
        page->toggle_code_tree();
}

bool EditorCommands::open_script(const QString &path, int line)
{
    if (!m_panel->open_file(path))
        return false;
    if (LuaEditor *editor = current_text()) {
        // A line below 1 only opens the file and focuses it, without moving the caret.
        if (line >= 1)
            editor_search::goto_line(editor, line);
        editor->setFocus();
    }
    return true;
}

bool EditorCommands::settle_unsaved_on_exit()
{
    // Group by group in tab order; a document shown in several views is listed once.
    QList<LuaEditorWidget *> unsaved;
    QStringList names;
    QSet<quintptr> listed;
    for (const EditorGroup *group : m_panel->editor_container()->groups()) {
        for (int i = 0; i < group->count(); ++i) {
            LuaEditorWidget *page = group->editor(i);
            // A second view of a document already listed is skipped by its document id, as are
            // pages that are null or unmodified.
            if (!page || !page->is_modified() || listed.contains(document_id(page)))
                continue;
            listed.insert(document_id(page));
            unsaved << page;
            QString name = group->tabs()->tabText(i);
            // Trailing "*" marks are removed, so a tab reading "main.lua*" is listed as
            // "main.lua".
            while (name.endsWith(QLatin1Char('*')))
                name.chop(1);
            names << name;
        }
    }
    if (unsaved.isEmpty())
        return true;
    // Cancel keeps the application open, Discard lets it close without saving, and Save goes on to
    // save each listed document.
    switch (unsaved_questions::ask_exit(m_window, names)) {
    case unsaved_questions::Answer::Cancel:
        return false;
    case unsaved_questions::Answer::Discard:
        return true;
    case unsaved_questions::Answer::Save:
        break;
    }
    // Documents are saved in listed order; the first cancel or failure stops there and keeps the
    // application open, with the earlier documents already saved.
    for (LuaEditorWidget *page : std::as_const(unsaved)) {
        const page_saving::Result saved =
            page_saving::save(page, m_window, QStringLiteral("保存文件"), EXIT_SAVE_FILTER);
        if (saved.outcome == page_saving::Outcome::Cancelled)
            return false;
        if (saved.outcome == page_saving::Outcome::Failed) {
            page_saving::show_failure(m_window, saved);
            return false;
        }
    }
    return true;
}

void EditorCommands::set_split_actions(QAction *split, QAction *close_group)
{
    m_split_action = split;
    m_close_group_action = close_group;
    update_split_actions();
}

void EditorCommands::update_split_actions()
{
    // Either action stays null until set_split_actions is called, and each is updated on its own.
    if (m_split_action)
        m_split_action->setEnabled(m_panel->can_split_editor());
    if (m_close_group_action)
        m_close_group_action->setEnabled(m_panel->can_close_editor_group());
}

LuaEditor *EditorCommands::current_text() const
{
    const LuaEditorWidget *page = m_panel->current_editor();
    return page ? page->editor() : nullptr;
}

LuaEditor *EditorCommands::edit_target() const
{
    QWidget *focus = QApplication::focusWidget();
    // Walks up from the focused widget to the nearest LuaEditor; one outside the left panel is not
    // used, and the current editor is used instead, as it is when the focus is in no editor at
    // all.
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *editor = qobject_cast<LuaEditor *>(w))
            return m_panel->isAncestorOf(editor) ? editor : current_text();
    }
    return current_text();
}
