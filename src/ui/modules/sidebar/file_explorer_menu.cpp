// The explorer's context menu and the file operations it offers.
#include "ui/modules/sidebar/file_explorer.h"

#include "core/platform/platform.h"
#include "core/workspace/file_operations.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/skin/styles.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTreeWidget>

namespace {

// Reads the path stored under ROLE_PATH; a null item gives an empty string, which
// build_context_menu treats as a node without a path.
QString path_of(const QTreeWidgetItem *item)
{
    return item ? item->data(0, FileExplorer::ROLE_PATH).toString() : QString();
}

// True only when the item exists and its data under the role converts to true, so a null item
// reads as neither a folder nor a project.
bool flag(const QTreeWidgetItem *item, int role)
{
    return item && item->data(0, role).toBool();
}

} // namespace

// Builds the dialogs used until set_prompts replaces them; each lambda captures `parent` so its
// dialog opens over that widget. confirm returns true only for the Yes button, and any other way
// of closing the box gives false.
FileExplorer::Prompts FileExplorer::default_prompts(QWidget *parent)
{
    Prompts prompts;
    prompts.ask_text = [parent](const QString &title, const QString &label, const QString &text) {
        return ask_text(parent, title, label, text);
    };
    prompts.confirm = [parent](const QString &title, const QString &text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        parent);
        // The text holds a file name, which must never be read as markup.
        box.setTextFormat(Qt::PlainText);
        apply_messagebox_style(&box);
        return box.exec() == QMessageBox::Yes;
    };
    prompts.warn = [parent](const QString &title, const QString &text) {
        show_warning(parent, title, text);
    };
    return prompts;
}

QMenu *FileExplorer::build_context_menu(QTreeWidgetItem *item)
{
    // A node that exists but has no path gets no menu at all, so the caller must handle null. A
    // null item stands for empty space and gets the one-entry menu below.
    if (item && path_of(item).isEmpty())
        return nullptr;
    // Parented to the explorer so the menu cannot outlive it; show_context_menu adds
    // delete-on-close because popup returns at once.
    auto *menu = new QMenu(this);
    menu->setStyleSheet(get_menu_style());
    if (!item) {
        connect(menu->addAction(QStringLiteral("添加文件夹")), &QAction::triggered, this,
                &FileExplorer::open_folder_clicked);
        return menu;
    }

    const QString path = path_of(item);
    const bool is_dir = flag(item, ROLE_IS_DIR);
    const bool is_project = flag(item, ROLE_IS_PROJECT);
    // Entries act on the node's path, found again when chosen: a reload meanwhile may have
    // replaced the node itself.
    const auto on_node = [this, path](void (FileExplorer::*op)(QTreeWidgetItem *)) {
        return [this, path, op] {
            // When no loaded node has the path any more, for instance because it was deleted
            // meanwhile, the entry does nothing.
            if (QTreeWidgetItem *node = find_item(path))
                (this->*op)(node);
        };
    };

    // Files get Open. Folders, project roots included, get the two creation entries instead.
    if (!is_dir) {
        connect(menu->addAction(QStringLiteral("打开")), &QAction::triggered, this,
                [this, path] { Q_EMIT file_selected(path); });
        menu->addSeparator();
    } else {
        connect(menu->addAction(QStringLiteral("新建文件")), &QAction::triggered, this,
                on_node(&FileExplorer::new_file_in));
        connect(menu->addAction(QStringLiteral("新建文件夹")), &QAction::triggered, this,
                on_node(&FileExplorer::new_folder_in));
        menu->addSeparator();
    }
    // These two entries use only the captured path, so they work even after the node has been
    // replaced.
    connect(menu->addAction(QStringLiteral("在 Finder 中显示")), &QAction::triggered, this,
            [path] { platform::reveal_in_file_manager(path); });
    connect(menu->addAction(QStringLiteral("复制路径")), &QAction::triggered, this,
            [path] { QApplication::clipboard()->setText(path); });
    menu->addSeparator();
    // Project roots cannot be renamed or deleted here. They get a project search and removal from
    // the workspace list instead.
    if (!is_project) {
        connect(menu->addAction(QStringLiteral("重命名")), &QAction::triggered, this,
                on_node(&FileExplorer::rename_item));
        connect(menu->addAction(QStringLiteral("删除")), &QAction::triggered, this,
                on_node(&FileExplorer::delete_item));
    } else {
        connect(menu->addAction(QStringLiteral("在项目中查找...")), &QAction::triggered, this,
                [this, path] { Q_EMIT find_in_folder_requested(path); });
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("从工作区移除")), &QAction::triggered, this,
                [this, path] { remove_workspace(path); });
    }
    return menu;
}

void FileExplorer::show_context_menu(const QPoint &pos)
{
    // itemAt gives null over empty space, which yields the add-folder menu.
    QMenu *menu = build_context_menu(m_tree->itemAt(pos));
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_tree->viewport()->mapToGlobal(pos));
}

void FileExplorer::new_file_in(QTreeWidgetItem *folder)
{
    create_in(folder, QStringLiteral("新建文件"), QStringLiteral("文件名:"),
              QStringLiteral("创建文件失败: "), &file_operations::create_file);
}

void FileExplorer::new_folder_in(QTreeWidgetItem *folder)
{
    create_in(folder, QStringLiteral("新建文件夹"), QStringLiteral("文件夹名:"),
              QStringLiteral("创建文件夹失败: "), &file_operations::create_folder);
}

void FileExplorer::create_in(QTreeWidgetItem *folder, const QString &title, const QString &label,
                             const QString &failure,
                             QString (*create)(const QString &, const QString &))
{
    // The node may be replaced while the dialog is open; only its path is kept.
    const QString path = path_of(folder);
    // The field opens empty. Cancelling or entering an empty name ends here, with nothing touched
    // on disk or in the tree.
    const std::optional<QString> name = m_prompts.ask_text(title, label, QString());
    if (!name || name->isEmpty())
        return;
    // create returns an error text, empty on success. The folder is reloaded and expanded even
    // after a failure, so the tree shows whatever is now on disk.
    const QString error = create(path, *name);
    if (!error.isEmpty())
        m_prompts.warn(QStringLiteral("错误"), failure + error);
    reload_path(path, true);
}

void FileExplorer::rename_item(QTreeWidgetItem *item)
{
    const QString path = path_of(item);
    // The parent's path is taken before the dialog opens, because the item may be replaced while
    // it is open. A top-level node has a null parent and gives an empty path.
    const QString parent = path_of(item->parent());
    const QString old_name = QFileInfo(path).fileName();
    const std::optional<QString> name =
        m_prompts.ask_text(QStringLiteral("重命名"), QStringLiteral("新名称:"), old_name);
    // Keeping the old name counts as cancelling.
    if (!name || name->isEmpty() || *name == old_name)
        return;
    const QString error = file_operations::rename_entry(path, *name);
    if (!error.isEmpty())
        m_prompts.warn(QStringLiteral("错误"), QStringLiteral("重命名失败: ") + error);
    // Only the parent is reloaded, without expanding it, since the entry now appears under it with
    // its new path.
    reload_path(parent, false);
}

void FileExplorer::delete_item(QTreeWidgetItem *item)
{
    const QString path = path_of(item);
    const QString parent = path_of(item->parent());
    const QString name = QFileInfo(path).fileName();
    // Nothing is removed unless confirm returns true. The question shows only the entry's file
    // name, not its full path.
    if (!m_prompts.confirm(QStringLiteral("确认删除"),
                           QStringLiteral("确定要删除 '") + name + QStringLiteral("' 吗？")))
        return;
    const QString error = file_operations::remove_entry(path);
    if (!error.isEmpty())
        m_prompts.warn(QStringLiteral("错误"), QStringLiteral("删除失败: ") + error);
    // The parent is reloaded even when removal failed, so the tree matches the disk.
    reload_path(parent, false);
}
