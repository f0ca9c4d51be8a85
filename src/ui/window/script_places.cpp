/*
 * Keeps, for each device file name, the editor page a run came from and that page's file path, and
 * turns an error place back into an open editor with its line marked. remember records the place
 * and drops the old mark. open tries the remembered page, then its file on disk, then any open
 * page with the same file name. It marks the line in whichever editor it reaches. The marked
 * editor is held weakly, so a closed page leaves nothing to clear.
 */
#include "ui/window/script_places.h"

#include "core/app_log.h"
#include "ui/modules/lua_editor/editor_search.h"
#include "ui/modules/lua_editor/error_line_marker.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/editor_group.h"
#include "ui/modules/widgets/split_editor_container.h"

#include <QFileInfo>

ScriptPlaces::ScriptPlaces(QObject *parent) : QObject(parent) {}

void ScriptPlaces::set_panel(LeftPanel *panel)
{
    m_panel = panel;
}

void ScriptPlaces::remember(const QString &device_file, LuaEditorWidget *page)
{
    // A new run ends the previous error's mark; a second run under the same device name replaces
    // that name's entry.
    clear_mark();
    m_places.insert(device_file, Place{page, page ? page->file_path() : QString()});
}

void ScriptPlaces::clear_mark()
{
    // m_marked is a QPointer, so an editor destroyed since the mark reads null here and is
    // skipped.
    if (m_marked)
        ErrorLineMarker::of(m_marked)->clear();
    m_marked = nullptr;
}

LuaEditorWidget *ScriptPlaces::find_page(const QString &name) const
{
    if (!m_panel)
        return nullptr;
    for (LuaEditorWidget *page : m_panel->editor_container()->all_editors()) {
        // Pages without a file never match, and only file names are compared: of two open main.lua
        // pages in different folders, the first found wins.
        if (!page->file_path().isEmpty() && QFileInfo(page->file_path()).fileName() == name)
            return page;
    }
    return nullptr;
}

bool ScriptPlaces::show_page(LuaEditorWidget *page) const
{
    for (EditorGroup *group : m_panel->editor_container()->groups()) {
        for (int i = 0; i < group->count(); ++i) {
            if (group->editor(i) == page) {
                group->tabs()->setCurrentIndex(i);
                return true;
            }
        }
    }
    return false;
}

bool ScriptPlaces::open(const QString &file, int line)
{
    if (!m_panel)
        return false;
    const QString name = QFileInfo(file).fileName();
    const Place place = m_places.value(name);
    LuaEditorWidget *page = place.page;
    // The remembered page may have been closed, so the QPointer reads null, or it may sit in no
    // group any more; either way fall back.
    if (!page || !show_page(page)) {
        page = nullptr;
        if (!place.path.isEmpty() && QFileInfo::exists(place.path) && m_panel->open_file(place.path))
            page = m_panel->current_editor();
        else if (LuaEditorWidget *open_page = find_page(name); open_page && show_page(open_page))
            page = open_page;
    }
    if (!page) {
        app_log(LogLevel::Warn, QStringLiteral("找不到脚本: ") + name);
        return false;
    }
    LuaEditor *editor = page->editor();
    editor_search::goto_line(editor, line);
    clear_mark();
    // The marker counts lines from 0 while `line` is 1-based: an error at main.lua:10 marks index
    // 9.
    ErrorLineMarker::of(editor)->mark(line - 1);
    m_marked = editor;
    editor->setFocus();
    return true;
}
