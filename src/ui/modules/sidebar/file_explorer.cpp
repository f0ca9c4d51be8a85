#include "ui/modules/sidebar/file_explorer.h"

#include "core/app_log.h"
#include "core/workspace/folder_listing.h"
#include "core/workspace/workspace_list.h"
#include "ui/modules/sidebar/explorer_node.h"
#include "ui/modules/sidebar/file_icons.h"
#include "ui/modules/sidebar/panel_title_bar.h"
#include "ui/skin/icons.h"

#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTextDocument>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// A child without a path that gives an unloaded folder its expand arrow, or tells why it is empty.
QTreeWidgetItem *make_note(const QString &text)
{
    auto *note = new QTreeWidgetItem;
    note->setText(0, text);
    return note;
}

ExplorerNode *as_node(QTreeWidgetItem *item)
{
    return dynamic_cast<ExplorerNode *>(item);
}

QString node_path(QTreeWidgetItem *item)
{
    const ExplorerNode *node = as_node(item);
    return node ? node->path() : QString();
}

bool is_folder(QTreeWidgetItem *item)
{
    const ExplorerNode *node = as_node(item);
    return node && node->is_dir();
}

// The paths of the expanded folders below a node, at every depth.
void collect_expanded(QTreeWidgetItem *node, QSet<QString> &out)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem *child = node->child(i);
        if (is_folder(child) && child->isExpanded()) {
            out.insert(node_path(child));
            collect_expanded(child, out);
        }
    }
}

bool is_inside(const QString &path, const QString &folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The node at `path` below `node`, whose own path is `node_path`, found by the names along the
// way; null when a part of the way is not loaded.
QTreeWidgetItem *find_below(QTreeWidgetItem *node, const QString &base, const QString &path)
{
    const qsizetype skip = base.endsWith(QLatin1Char('/')) ? base.size() : base.size() + 1;
    const QStringList names = path.mid(skip).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i) {
            ExplorerNode *child = as_node(node->child(i));
            if (child && child->name() == name)
                next = child;
        }
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

} // namespace

FileExplorer::FileExplorer(QWidget *parent)
    : ThemedFrame(parent), m_watcher(new QFileSystemWatcher(this)), m_prompts(default_prompts(this))
{
    setObjectName(QStringLiteral("FileExplorer"));
    setAcceptDrops(true);
    build_layout();
    on_theme_changed();
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &FileExplorer::on_directory_changed);
    load_saved_projects();
}

void FileExplorer::build_layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_add_button = new QPushButton;
    m_add_button->setObjectName(QStringLiteral("ExplorerAddButton"));
    m_add_button->setFixedSize(22, 22);
    m_add_button->setToolTip(QStringLiteral("添加文件夹"));
    const QIcon add_icon = load_icon(QStringLiteral("icon_folder_add.svg"));
    if (add_icon.isNull()) {
        m_add_button->setText(QStringLiteral("📂"));
    } else {
        m_add_button->setIcon(add_icon);
        m_add_button->setIconSize(QSize(16, 16));
    }
    auto *title_bar = new PanelTitleBar(QStringLiteral("资源管理器"),
                                        QStringLiteral("ExplorerTitle"), m_add_button, this);
    m_title = title_bar->title();
    connect(m_add_button, &QPushButton::clicked, this, &FileExplorer::open_folder_clicked);
    layout->addWidget(title_bar);

    // At the top, where the eye goes first; the empty tree below still takes drops and offers
    // "添加文件夹" on a right click.
    m_hint = new QLabel(QStringLiteral("拖拽文件夹到此处\n或点击 📂 添加项目"), this);
    m_hint->setObjectName(QStringLiteral("ExplorerHint"));
    m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_hint);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("ExplorerTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIndentation(16);
    m_tree->setAnimated(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setExpandsOnDoubleClick(false);
    // Every row is one line of text with a 16-pixel icon; large folders lay out much faster.
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (is_folder(item) && !item->data(0, ROLE_LOADED).toBool())
            load_folder(item);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &FileExplorer::on_item_double_clicked);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &FileExplorer::show_context_menu);
    m_tree->installEventFilter(this);
    layout->addWidget(m_tree, 1);
}

void FileExplorer::add_workspace(const QString &path)
{
    // "/a/" and "/a" are one folder; so are "/a//b" and "/a/b".
    const QString folder = QDir::cleanPath(path);
    if (path.isEmpty() || m_project_index.contains(folder) || !QFileInfo(folder).isDir())
        return;
    m_hint->hide();
    m_tree->addTopLevelItem(make_project_node(folder));
    save_projects();
}

QTreeWidgetItem *FileExplorer::make_project_node(const QString &folder)
{
    QString text = QFileInfo(folder).fileName();
    if (text.isEmpty())
        text = folder;
    auto *node = new ExplorerNode(text, folder, file_icons::folder_icon());
    // Nested projects and folders of the same name are told apart by their whole path.
    node->setToolTip(0, Qt::convertFromPlainText(folder, Qt::WhiteSpaceNoWrap));
    node->addChild(make_note(QStringLiteral("加载中...")));
    m_projects.append({folder, node});
    m_project_index.insert(folder, node);
    // The folder is watched once it is loaded: thousands of projects must not cost thousands of
    // watches before any is opened.
    return node;
}

void FileExplorer::remove_workspace(const QString &path)
{
    for (qsizetype i = 0; i < m_projects.size(); ++i) {
        if (m_projects[i].first != path)
            continue;
        const QString folder = m_projects[i].first;
        delete m_projects[i].second;
        m_projects.removeAt(i);
        m_project_index.remove(folder);
        m_missing_projects.remove(folder);
        // Folders inside another project stay watched for that one.
        const QSet<QString> watched = m_watched;
        for (const QString &dir : watched) {
            if (!is_inside(dir, folder))
                continue;
            const bool still_needed =
                std::any_of(m_projects.cbegin(), m_projects.cend(),
                            [&dir](const auto &p) { return is_inside(dir, p.first); });
            if (!still_needed) {
                if (!m_parent_watches.contains(dir))
                    m_watcher->removePath(dir);
                m_watched.remove(dir);
            }
        }
        check_missing_projects();
        m_hint->setVisible(m_projects.isEmpty());
        save_projects();
        return;
    }
}

QStringList FileExplorer::project_paths() const
{
    QStringList paths;
    for (const auto &project : m_projects)
        paths << project.first;
    return paths;
}

QTreeWidgetItem *FileExplorer::project_item(const QString &path) const
{
    return m_project_index.value(path);
}

QTreeWidgetItem *FileExplorer::find_item(const QString &path) const
{
    for (const auto &project : m_projects) {
        if (project.first == path)
            return project.second;
        if (is_inside(path, project.first)) {
            if (QTreeWidgetItem *found = find_below(project.second, project.first, path))
                return found;
        }
    }
    return nullptr;
}

QList<QTreeWidgetItem *> FileExplorer::find_items(const QString &path) const
{
    QList<QTreeWidgetItem *> found;
    for (const auto &project : m_projects) {
        if (!is_inside(path, project.first))
            continue;
        if (QTreeWidgetItem *node = find_below(project.second, project.first, path))
            found << node;
    }
    return found;
}

bool FileExplorer::is_watching(const QString &folder) const
{
    return m_watched.contains(folder);
}

void FileExplorer::load_saved_projects()
{
    const QString file = workspace_list::file_path();
    const workspace_list::ReadResult stored = workspace_list::read(file);
    // One insertion for all: a tree handed its top-level nodes one by one does work per node
    // that grows with their number.
    QList<QTreeWidgetItem *> nodes;
    for (const QString &path : stored.paths) {
        const QString folder = QDir::cleanPath(path);
        if (!path.isEmpty() && !m_project_index.contains(folder) && QFileInfo(folder).isDir())
            nodes << make_project_node(folder);
    }
    m_tree->addTopLevelItems(nodes);
    m_hint->setVisible(m_projects.isEmpty());
    if (!stored.error.isEmpty()) {
        // The file stays as it is, so nothing the user wrote into it is lost.
        qWarning().noquote() << QStringLiteral("[WARNING] 加载工作区配置失败: ") + stored.error;
        return;
    }
    // Paths that are no longer folders drop out of the list, in one write.
    if (project_paths() != stored.paths)
        save_projects();
}

void FileExplorer::save_projects() const
{
    const QString error = workspace_list::write(workspace_list::file_path(), project_paths());
    if (!error.isEmpty())
        app_log(LogLevel::Warn, QStringLiteral("保存工作区配置失败: ") + error);
}

void FileExplorer::watch(const QString &folder)
{
    // Kept apart from the watcher's own list, which is copied on every read.
    if (m_watched.contains(folder))
        return;
    if (m_parent_watches.contains(folder) || m_watcher->addPath(folder))
        m_watched.insert(folder);
}

void FileExplorer::check_missing_projects()
{
    QSet<QString> needed;
    const QSet<QString> missing = m_missing_projects;
    for (const QString &project : missing) {
        if (QFileInfo(project).isDir()) {
            m_missing_projects.remove(project);
            reload_path(project, false);
            continue;
        }
        QString parent = QFileInfo(project).absolutePath();
        while (!QFileInfo(parent).isDir() && parent != QFileInfo(parent).absolutePath())
            parent = QFileInfo(parent).absolutePath();
        needed.insert(parent);
    }
    for (const QString &folder : std::as_const(m_parent_watches)) {
        if (!needed.contains(folder) && !m_watched.contains(folder))
            m_watcher->removePath(folder);
    }
    for (const QString &folder : std::as_const(needed)) {
        if (!m_parent_watches.contains(folder) && !m_watched.contains(folder))
            m_watcher->addPath(folder);
    }
    m_parent_watches = needed;
}

void FileExplorer::load_folder(QTreeWidgetItem *folder)
{
    if (!is_folder(folder))
        return;
    QSet<QString> expanded;
    collect_expanded(folder, expanded);
    fill_folder(folder, expanded);
}

void FileExplorer::fill_folder(QTreeWidgetItem *folder, const QSet<QString> &expanded)
{
    const QString path = node_path(folder);
    qDeleteAll(folder->takeChildren());
    folder->setData(0, ROLE_LOADED, true);

    const QFileInfo info(path);
    if (!info.isDir()) {
        folder->addChild(make_note(QStringLiteral("⚠️ 文件夹不存在")));
        // The next expansion looks again; a project is also brought back by the watcher.
        folder->setData(0, ROLE_LOADED, false);
        if (folder->data(0, ROLE_IS_PROJECT).toBool() && !m_missing_projects.contains(path)) {
            m_missing_projects.insert(path);
            check_missing_projects();
        }
        return;
    }
    if (!info.isReadable() || !info.isExecutable()) {
        folder->addChild(make_note(QStringLiteral("⚠️ 无访问权限")));
        return;
    }

    // Hidden entries (names starting with ".") are left out.
    const QList<QTreeWidgetItem *> children =
        ExplorerNode::make_children(folder_listing::list(path, false));
    folder->addChildren(children);
    // Watching a large folder costs the kernel a walk over its entries; it waits until the folder
    // has been drawn.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            if (find_item(path))
                watch(path);
        },
        Qt::QueuedConnection);

    if (expanded.isEmpty())
        return;
    for (QTreeWidgetItem *child : children) {
        if (is_folder(child) && expanded.contains(node_path(child))) {
            fill_folder(child, expanded);
            child->setExpanded(true);
        }
    }
}

void FileExplorer::reload_and_expand(QTreeWidgetItem *folder)
{
    load_folder(folder);
    folder->setExpanded(true);
}

void FileExplorer::reload_path(const QString &folder, bool expand)
{
    const QList<QTreeWidgetItem *> nodes = find_items(folder);
    for (QTreeWidgetItem *node : nodes) {
        if (!is_folder(node))
            continue;
        if (expand) {
            reload_and_expand(node);
            continue;
        }
        node->setData(0, ROLE_LOADED, false);
        if (node->isExpanded())
            load_folder(node);
    }
}

void FileExplorer::on_directory_changed(const QString &path)
{
    const bool gone = !QFileInfo(path).isDir();
    // The watcher forgets a folder that was removed; so must the explorer, or the folder would
    // never be watched again once it is made anew.
    if (gone) {
        m_watched.remove(path);
        m_parent_watches.remove(path);
        if (m_project_index.contains(path))
            m_missing_projects.insert(path);
    }
    reload_path(path, false);
    if (!m_missing_projects.isEmpty())
        check_missing_projects();
}

void FileExplorer::on_item_double_clicked(QTreeWidgetItem *item)
{
    const QString path = node_path(item);
    if (path.isEmpty())
        return;
    if (is_folder(item))
        item->setExpanded(!item->isExpanded());
    else
        Q_EMIT file_selected(path);
}

bool FileExplorer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_tree || event->type() != QEvent::KeyPress)
        return ThemedFrame::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || key->modifiers() & ~Qt::KeypadModifier)
        return false;
    const bool renamable = !node_path(item).isEmpty() && !item->data(0, ROLE_IS_PROJECT).toBool();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_item_double_clicked(item);
        return true;
    case Qt::Key_F2:
        if (renamable)
            rename_item(item);
        return true;
    case Qt::Key_Delete:
        if (renamable)
            delete_item(item);
        return true;
    default:
        return false;
    }
}

void FileExplorer::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void FileExplorer::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir())
            add_workspace(url.toLocalFile());
    }
    event->acceptProposedAction();
}

void FileExplorer::on_theme_changed()
{
    // The branch area shows the tree's own background: a rule for ::branch would take the
    // style's expand arrows away with it.
    setStyleSheet(
        QStringLiteral(
            "#FileExplorer, #ExplorerTitleBar { background-color: %1; }"
            "#ExplorerTitleBar { border-bottom: 1px solid %2; }"
            "#ExplorerTitle { color: %3; font-size: 11px; font-weight: bold; }"
            "#ExplorerAddButton { background: transparent; border: none; border-radius: 4px;"
            " font-size: 14px; color: %3; padding: 0; min-height: 22px; }"
            "#ExplorerAddButton:hover { background-color: %4; color: %5; }"
            "#ExplorerHint { color: %3; font-size: 12px; padding: 24px; }"
            "#ExplorerTree { background-color: %1; color: %5; border: none; outline: none;"
            " font-size: 12px; }"
            // The plain rows get a background rule too: without one, the style lays out their
            // text without the padding that the hovered and selected rows get, and rows jumped
            // 4 px sideways under the pointer.
            "#ExplorerTree::item { padding: 3px 4px; background: transparent; }"
            "#ExplorerTree::item:hover { background-color: %4; }"
            "#ExplorerTree::item:selected { background-color: %6; color: #FFFFFF; }"
            "#ExplorerTree QScrollBar:vertical { width: 8px; background: %1; margin: 0; }"
            "#ExplorerTree QScrollBar::handle:vertical { background: %7; border-radius: 4px;"
            " min-height: 30px; }"
            "#ExplorerTree QScrollBar::handle:vertical:hover { background: %8; }"
            "#ExplorerTree QScrollBar::add-line:vertical,"
            " #ExplorerTree QScrollBar::sub-line:vertical { height: 0; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("border")),
                 get_color(QStringLiteral("fg_secondary")), get_color(QStringLiteral("bg_hover")),
                 get_color(QStringLiteral("fg_primary")), get_color(QStringLiteral("bg_selected")),
                 get_color(QStringLiteral("scrollbar_handle")),
                 get_color(QStringLiteral("scrollbar_handle_hover"))));
}
