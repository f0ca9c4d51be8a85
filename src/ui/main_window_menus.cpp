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
#include "ui/window/picker_coordinator.h"

#include <QAction>
#include <QFileInfo>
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

    QMenu *file = bar->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("新建"))->setShortcut(QKeySequence::New);
    file->addAction(QStringLiteral("打开..."))->setShortcut(QKeySequence::Open);
    file->addAction(QStringLiteral("保存"))->setShortcut(QKeySequence::Save);
    file->addSeparator();
    m_recent_menu = file->addMenu(QStringLiteral("最近打开"));
    file->addSeparator();
    QAction *quit = file->addAction(QStringLiteral("退出"));
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *edit = bar->addMenu(QStringLiteral("编辑"));
    edit->addAction(QStringLiteral("撤销"))->setShortcut(QKeySequence::Undo);
    edit->addAction(QStringLiteral("重做"))->setShortcut(QKeySequence::Redo);
    edit->addSeparator();
    edit->addAction(QStringLiteral("查找..."))->setShortcut(QKeySequence::Find);
    edit->addAction(QStringLiteral("替换..."))->setShortcut(QKeySequence::Replace);
    edit->addAction(QStringLiteral("跳转到行..."))
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));

    QMenu *view = bar->addMenu(QStringLiteral("视图"));
    QAction *sidebar = view->addAction(QStringLiteral("切换侧边栏"));
    sidebar->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    connect(sidebar, &QAction::triggered, this, &MainWindow::toggle_sidebar);
    view->addSeparator();
    m_split_right_action = view->addAction(QStringLiteral("向右拆分编辑器"));
    m_split_right_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backslash));
    m_close_group_action = view->addAction(QStringLiteral("关闭编辑器组"));
    m_close_group_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+W")));
    // Both follow the editor groups; with no editor container there is nothing to split.
    m_split_right_action->setEnabled(false);
    m_close_group_action->setEnabled(false);

    QMenu *help = bar->addMenu(QStringLiteral("帮助"));
    connect(help->addAction(QStringLiteral("关于")), &QAction::triggered, this,
            &MainWindow::show_about);

    rebuild_recent_menu();
}

void MainWindow::rebuild_recent_menu()
{
    m_recent_menu->clear();
    const QStringList list = recent_files::load();
    if (list.isEmpty()) {
        m_recent_menu->addAction(QStringLiteral("(无)"))->setEnabled(false);
        return;
    }
    for (const QString &path : list) {
        QAction *action = m_recent_menu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { open_recent_file(path); });
    }
    m_recent_menu->setToolTipsVisible(true);
    m_recent_menu->addSeparator();
    connect(m_recent_menu->addAction(QStringLiteral("清除列表")), &QAction::triggered, this,
            [this] {
                recent_files::clear();
                rebuild_recent_menu();
            });
}

void MainWindow::bind_window_shortcuts()
{
    // A key carried by a menu action as well as by a window shortcut would be ambiguous and fire
    // neither; the menu keeps such keys and the registry's duplicate is dropped.
    QList<QKeySequence> menu_keys;
    const QList<QAction *> menus = menuBar()->actions();
    for (QAction *menu_action : menus) {
        if (!menu_action->menu())
            continue;
        const QList<QAction *> items = menu_action->menu()->actions();
        for (QAction *item : items)
            menu_keys += item->shortcuts();
    }

    const auto bind = [this, &menu_keys](const QString &id, std::function<void()> command) {
        const QList<QShortcut *> made = bind_shortcut_global(this, id, std::move(command));
        for (QShortcut *shortcut : made) {
            if (menu_keys.contains(shortcut->key()))
                delete shortcut;
        }
    };

    bind(QStringLiteral("view.toggle_sidebar"), [this] { toggle_sidebar(); });
    bind(QStringLiteral("view.toggle_search"), [this] { m_sidebar->toggle_search(); });
    bind(QStringLiteral("image.save"), [this] { ensure_picker().save_image_dialog(); });
    bind(QStringLiteral("image.zoom_in"), [this] {
        if (ImagePanel *panel = ensure_picker().get_current_image_panel())
            panel->zoom_in();
    });
    bind(QStringLiteral("image.zoom_out"), [this] {
        if (ImagePanel *panel = ensure_picker().get_current_image_panel())
            panel->zoom_out();
    });
    // Editor, script and image commands attach here as their modules land; ids bound without a
    // target would only swallow the keys.
}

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
