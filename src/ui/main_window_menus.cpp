// Menu bar, recent files, window-wide shortcuts and the help commands of the main window.
#include "ui/main_window.h"

#include "core/app_paths.h"
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/recent_files.h"
#include "core/shortcut_registry.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/sidebar/sidebar.h"
#include "ui/window/editor_commands.h"
#include "ui/window/picker_coordinator.h"
#include "ui/window/script_coordinator.h"
#include "ui/window/workspace_relays.h"

#include <QAction>
#include <QFileInfo>
#include <QTextDocument>
#include <QKeySequence>
#include <QMenuBar>
#include <QShortcut>
#include <QUrl>

namespace {
const QString DOCS_SECTION = QStringLiteral("Help");
const QString DOCS_KEY = QStringLiteral("docsUrl");
} // namespace

void MainWindow::build_menu_bar()
{
    QMenuBar *bar = menuBar();

    // Each editor command completes a staged start first, so it works from the first frame on.
    const auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key,
                            void (EditorCommands::*command)()) {
        // The action stores only a pointer to the member, and ensure_editors() is looked up when
        // the action fires, so building the menu does not force the editors into existence.
        QAction *action = menu->addAction(text);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this,
                [this, command] { (ensure_editors().*command)(); });
        return action;
    };

    QMenu *file = bar->addMenu(QStringLiteral("文件"));
    add(file, QStringLiteral("新建"), QKeySequence::New, &EditorCommands::new_file);
    add(file, QStringLiteral("打开..."), QKeySequence::Open, &EditorCommands::open_file);
    add(file, QStringLiteral("保存"), QKeySequence::Save, &EditorCommands::save);
    file->addSeparator();
    // This submenu is left empty here and filled by rebuild_recent_menu at the end of this method.
    // The pointer is kept so later rebuilds can clear and refill the same submenu.
    m_recent_menu = file->addMenu(QStringLiteral("最近打开"));
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("退出"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *edit = bar->addMenu(QStringLiteral("编辑"));
    add(edit, QStringLiteral("撤销"), QKeySequence::Undo, &EditorCommands::undo);
    add(edit, QStringLiteral("重做"), QKeySequence::Redo, &EditorCommands::redo);
    edit->addSeparator();
    add(edit, QStringLiteral("查找..."), QKeySequence::Find, &EditorCommands::show_find);
    add(edit, QStringLiteral("替换..."), QKeySequence::Replace, &EditorCommands::show_replace);
    add(edit, QStringLiteral("跳转到行..."), QKeySequence(QStringLiteral("Ctrl+G")),
        &EditorCommands::goto_line);

    QMenu *view = bar->addMenu(QStringLiteral("视图"));
    // The sidebar toggle is a MainWindow method, not an EditorCommands member, so it is wired by
    // hand instead of through add.
    QAction *sidebar = view->addAction(QStringLiteral("切换侧边栏"));
    sidebar->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    connect(sidebar, &QAction::triggered, this, &MainWindow::toggle_sidebar);
    // An empty QKeySequence gives this item no shortcut, so it can only be reached from the menu.
    add(view, QStringLiteral("切换代码结构"), QKeySequence(), &EditorCommands::toggle_outline);
    view->addSeparator();
    m_split_right_action = add(view, QStringLiteral("向右拆分编辑器"),
                               QKeySequence(Qt::CTRL | Qt::Key_Backslash),
                               &EditorCommands::split_right);
    m_close_group_action = add(view, QStringLiteral("关闭编辑器组"),
                               QKeySequence(QStringLiteral("Ctrl+Shift+W")),
                               &EditorCommands::close_group);
    // Both follow the editor groups from the moment they exist.
    m_split_right_action->setEnabled(false);
    m_close_group_action->setEnabled(false);

    QMenu *help = bar->addMenu(QStringLiteral("帮助"));
    connect(help->addAction(QStringLiteral("关于")), &QAction::triggered, this,
            &MainWindow::show_about);

    rebuild_recent_menu();
}

// Rebuilds the submenu from scratch from recent_files::load(), in list order. It runs when the
// menu bar is built and again after the list is cleared.
void MainWindow::rebuild_recent_menu()
{
    // QMenu::clear deletes the actions the menu owns, and their connections go with them, so
    // repeated rebuilds do not pile up handlers.
    m_recent_menu->clear();
    const QStringList list = recent_files::load();
    if (list.isEmpty()) {
        // With an empty list, a disabled placeholder gives the submenu one greyed entry instead of
        // an empty popup.
        m_recent_menu->addAction(QStringLiteral("(无)"))->setEnabled(false);
        return;
    }
    for (const QString &path : list) {
        // The item shows only the file name, e.g. /work/a/main.lua appears as main.lua. The full
        // path is kept as the tooltip, as the item data and as the argument to open_recent_file.
        QAction *action = m_recent_menu->addAction(QFileInfo(path).fileName());
        // The path is converted to rich text with no wrapping, so a long path stays on one tooltip
        // line and characters such as < are escaped.
        action->setToolTip(Qt::convertFromPlainText(path, Qt::WhiteSpaceNoWrap));
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { open_recent_file(path); });
    }
    // Menus hide item tooltips unless this is set, so without it the full paths would never
    // appear.
    m_recent_menu->setToolTipsVisible(true);
    m_recent_menu->addSeparator();
    // After clearing, the rebuild finds an empty list and shows only the disabled placeholder.
    connect(m_recent_menu->addAction(QStringLiteral("清除列表")), &QAction::triggered, this,
            [this] {
                recent_files::clear();
                rebuild_recent_menu();
            });
}

// Reads the shortcuts that build_menu_bar placed, so it has to run after the menu bar exists.
// Otherwise menu_keys is empty and duplicate keys are kept on both sides.
void MainWindow::bind_window_shortcuts()
{
    // A key carried by a menu action as well as by a window shortcut would be ambiguous and fire
    // neither; the menu keeps such keys and the registry's duplicate is dropped.
    QList<QKeySequence> menu_keys;
    // Only one level is scanned: the direct items of each top-level menu, not the items of nested
    // submenus such as the recent-files menu.
    const QList<QAction *> menus = menuBar()->actions();
    for (QAction *menu_action : menus) {
        if (!menu_action->menu())
            continue;
        const QList<QAction *> items = menu_action->menu()->actions();
        for (QAction *item : items)
            menu_keys += item->shortcuts();
    }

    const auto bind = [this, &menu_keys](const QString &id, std::function<void()> command) {
        // One registry id can yield a list of QShortcut objects. Each is checked on its own, so an
        // id can lose one of its shortcuts and keep the rest.
        const QList<QShortcut *> made = bind_shortcut_global(this, id, std::move(command));
        for (QShortcut *shortcut : made) {
            // For example, if the registry gives file.save the same key as the menu's save action,
            // that QShortcut is deleted and the menu action alone handles the key.
            if (menu_keys.contains(shortcut->key()))
                delete shortcut;
        }
    };

    // Wraps an EditorCommands member in a call that resolves the editors only when the key fires,
    // the same deferral the menu's add lambda uses.
    const auto editor_command = [this](void (EditorCommands::*command)()) {
        return [this, command] { (ensure_editors().*command)(); };
    };
    bind(QStringLiteral("file.new"), editor_command(&EditorCommands::new_file));
    bind(QStringLiteral("file.open"), editor_command(&EditorCommands::open_file));
    bind(QStringLiteral("file.save"), editor_command(&EditorCommands::save));
    bind(QStringLiteral("file.save_as"), editor_command(&EditorCommands::save_as));
    bind(QStringLiteral("file.close_tab"), editor_command(&EditorCommands::close_tab));
    bind(QStringLiteral("edit.find"), editor_command(&EditorCommands::show_find));
    bind(QStringLiteral("edit.replace"), editor_command(&EditorCommands::show_replace));
    bind(QStringLiteral("edit.goto_line"), editor_command(&EditorCommands::goto_line));
    bind(QStringLiteral("view.toggle_sidebar"), [this] { toggle_sidebar(); });
    bind(QStringLiteral("view.toggle_search"), [this] { m_sidebar->reveal_search(); });
    bind(QStringLiteral("view.show_explorer"), [this] { m_sidebar->reveal_explorer(); });
    bind(QStringLiteral("app.settings"), [this] { m_workspace->open_settings(); });
    bind(QStringLiteral("image.save"), [this] { ensure_picker().save_image_dialog(); });
    bind(QStringLiteral("image.zoom_in"), [this] {
        // With no image panel open, the zoom keys do nothing.
        if (ImagePanel *panel = ensure_picker().get_current_image_panel())
            panel->zoom_in();
    });
    bind(QStringLiteral("image.zoom_out"), [this] {
        if (ImagePanel *panel = ensure_picker().get_current_image_panel())
            panel->zoom_out();
    });
    // Each lambda is bound under two ids, so two separate registry entries can start or stop the
    // current script.
    const auto run = [this] { ensure_scripts().run_current_script(); };
    const auto stop = [this] { ensure_scripts().stop_script(); };
    bind(QStringLiteral("run.execute"), run);
    bind(QStringLiteral("run.execute_alt"), run);
    bind(QStringLiteral("run.stop"), stop);
    bind(QStringLiteral("run.stop_alt"), stop);
    bind(QStringLiteral("run.syntax_check"), [this] { ensure_scripts().syntax_check_current(); });
}

// The leading :: selects the free show_about dialog function rather than this member; without it
// the call would recurse.
void MainWindow::show_about()
{
    ::show_about(this, QStringLiteral("QRVColorPicker"), QStringLiteral("v1.0.1"),
                 QStringLiteral("一个专业的 Quorvia Lua 脚本开发工具 IDE"));
}

void MainWindow::open_documentation()
{
    const QString local = app_paths::base_dir() + QStringLiteral("/docs/SCRIPTING.md");
    const QString stored = config().get_string(DOCS_SECTION, DOCS_KEY);
    const QUrl url = stored.isEmpty() ? QUrl::fromLocalFile(local) : QUrl(stored);
    platform::open_url(url);
}
