/*
 * Builds the editor's right-click menu each time it opens. The menu holds undo and clipboard
 * entries, a check-lab test entry, and submenus for moving lines and for bookmarks, all coloured
 * from skin values. Each entry calls an editor method directly, and the registry key shown beside
 * it is only a label. The menu is a local object: exec blocks until it closes, and the menu and
 * its connections go away when the handler returns.
 */
#include "ui/modules/lua_editor/lua_editor.h"

#include "core/shortcut_registry.h"
#include "ui/modules/lua_editor/lua_editor_host.h"
#include "ui/skin/skin_manager.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {

QAction *add_entry(QMenu *menu, const QString &text, const QString &shortcut_id, bool enabled,
                   std::function<void()> run)
{
    QAction *action = menu->addAction(text);
    // Shown for reference only: the keys themselves are served by the editor and the window.
    action->setShortcut(QKeySequence(get_key(shortcut_id)));
    action->setShortcutContext(Qt::WidgetShortcut);
    action->setShortcutVisibleInContextMenu(true);
    action->setEnabled(enabled);
    // The menu is the connection's context, so the connection ends when the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, std::move(run));
    return action;
}

QString menu_style()
{
    // %1 to %5 are filled in argument order: bg_secondary, fg_primary, border, bg_hover,
    // fg_disabled.
    return QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; }"
                          "QMenu::item:selected { background: %4; }"
                          "QMenu::item:disabled { color: %5; }")
        .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
             get_color(QStringLiteral("border")), get_color(QStringLiteral("bg_hover")),
             get_color(QStringLiteral("fg_disabled")));
}

} // namespace

void LuaEditor::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu menu(this);
    menu.setStyleSheet(menu_style());
    const bool selected = hasSelectedText();
    add_entry(&menu, QStringLiteral("撤销"), QStringLiteral("edit.undo"), isUndoAvailable(),
              [this] { undo(); });
    add_entry(&menu, QStringLiteral("重做"), QStringLiteral("edit.redo"), isRedoAvailable(),
              [this] { redo(); });
    menu.addSeparator();
    add_entry(&menu, QStringLiteral("剪切"), QStringLiteral("edit.cut"), selected,
              [this] { cut(); });
    add_entry(&menu, QStringLiteral("复制"), QStringLiteral("edit.copy"), selected,
              [this] { copy(); });
    add_entry(&menu, QStringLiteral("粘贴"), QStringLiteral("edit.paste"), true,
              [this] { paste(); });
    menu.addSeparator();
    add_entry(&menu, QStringLiteral("全选"), QStringLiteral("edit.select_all"), true,
              [this] { selectAll(); });
    menu.addSeparator();
    // Null when the top-level window does not implement LuaEditorHost.
    auto *host = dynamic_cast<LuaEditorHost *>(window());
    QAction *test = menu.addAction(QStringLiteral("在截图上测试"));
    // The entry is enabled only when there is a selection and a host that offers the lab, so the
    // lambda's use of host can only run when host is non-null.
    test->setEnabled(selected && host && host->offers_check_lab());
    // selectedText is read when the entry is triggered, not when the menu is built.
    connect(test, &QAction::triggered, &menu, [this, host] {
        host->test_check_on_screenshots(selectedText());
    });
    menu.addSeparator();

    QMenu *lines = menu.addMenu(QStringLiteral("行操作"));
    // Gives the submenu the same skin colours as the top menu.
    lines->setStyleSheet(menu.styleSheet());
    // Always enabled; on the first line move_line_up returns without changing anything, and on the
    // last line move_line_down does the same.
    add_entry(lines, QStringLiteral("上移行"), QStringLiteral("editor.move_line_up"), true,
              [this] { move_line_up(); });
    add_entry(lines, QStringLiteral("下移行"), QStringLiteral("editor.move_line_down"), true,
              [this] { move_line_down(); });

    QMenu *bookmarks = menu.addMenu(QStringLiteral("书签"));
    bookmarks->setStyleSheet(menu.styleSheet());
    add_entry(bookmarks, QStringLiteral("切换书签"), QStringLiteral("bookmark.toggle"), true,
              [this] { toggle_bookmark(); });
    add_entry(bookmarks, QStringLiteral("下一个书签"), QStringLiteral("bookmark.next"), true,
              [this] { next_bookmark(); });
    add_entry(bookmarks, QStringLiteral("上一个书签"), QStringLiteral("bookmark.prev"), true,
              [this] { prev_bookmark(); });

    // Shown at the pointer's screen position; the handler waits here until the menu closes.
    menu.exec(e->globalPos());
}
