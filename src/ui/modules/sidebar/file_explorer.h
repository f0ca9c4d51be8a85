#pragma once

#include "ui/base/themed_frame.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

class QFileSystemWatcher;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The user's script projects as one tree: every project folder is a top-level node, folders
// read their contents when first expanded, and every loaded folder is watched and reloaded when
// it changes on disk (under every project that shows it, when projects nest). A project folder
// that has gone is looked for again when its nearest remaining parent changes. Offers the file
// operations in a context menu and by keys (Return, F2, Delete) and keeps the project list in
// workspaces.json.
class FileExplorer : public ThemedFrame
{
    Q_OBJECT

public:
    enum Role
    {
        ROLE_PATH = Qt::UserRole,
        ROLE_IS_DIR,
        ROLE_IS_PROJECT,
        ROLE_LOADED,
    };

    // The dialogs the file operations ask through; tests answer them without a modal loop.
    struct Prompts
    {
        // The entered text, or no value when cancelled.
        std::function<std::optional<QString>(const QString &title, const QString &label,
                                             const QString &text)>
            ask_text;
        std::function<bool(const QString &title, const QString &text)> confirm;
        std::function<void(const QString &title, const QString &text)> warn;
    };

    // Reads workspaces.json and adds every listed path that is a folder.
    explicit FileExplorer(QWidget *parent = nullptr);

    // Nothing happens for a path that is not a folder or is a project already.
    void add_workspace(const QString &path);
    void set_root_path(const QString &path) { add_workspace(path); }
    // Takes the project out of the tree and the list; nothing on disk is touched.
    void remove_workspace(const QString &path);
    QStringList project_paths() const;

    QTreeWidget *tree() const { return m_tree; }
    QLabel *hint() const { return m_hint; }
    QPushButton *add_button() const { return m_add_button; }
    QTreeWidgetItem *project_item(const QString &path) const;
    // The loaded folder or file node with exactly this path, searched through every project.
    QTreeWidgetItem *find_item(const QString &path) const;
    // Every node showing this path: nested projects show a folder more than once.
    QList<QTreeWidgetItem *> find_items(const QString &path) const;
    bool is_watching(const QString &folder) const;

    // Reads a folder node's children again (expanded subfolders that are still there stay
    // expanded). Also what expanding an unloaded folder does.
    void load_folder(QTreeWidgetItem *folder);

    // The menu for a node, or for empty space when the node is null; null for a node without a
    // path. The caller owns the menu.
    QMenu *build_context_menu(QTreeWidgetItem *item);
    void new_file_in(QTreeWidgetItem *folder);
    void new_folder_in(QTreeWidgetItem *folder);
    void rename_item(QTreeWidgetItem *item);
    void delete_item(QTreeWidgetItem *item);

    void set_prompts(Prompts prompts) { m_prompts = std::move(prompts); }

Q_SIGNALS:
    void file_selected(const QString &path);
    void open_folder_clicked();
    void find_in_folder_requested(const QString &project_path);

protected:
    void on_theme_changed() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void build_layout();
    void load_saved_projects();
    void save_projects() const;
    void watch(const QString &folder);
    void on_directory_changed(const QString &path);
    void on_item_double_clicked(QTreeWidgetItem *item);
    void show_context_menu(const QPoint &pos);
    void reload_and_expand(QTreeWidgetItem *folder);
    // Reads the folder again wherever it is shown; expands it too when `expand`.
    void reload_path(const QString &folder, bool expand);
    QTreeWidgetItem *make_project_node(const QString &folder);
    // Watches the nearest remaining parent of every project folder that has gone, and brings
    // back those that are there again.
    void check_missing_projects();
    // Asks for a name, makes the entry in the folder and shows the folder again, expanded.
    void create_in(QTreeWidgetItem *folder, const QString &title, const QString &label,
                   const QString &failure, QString (*create)(const QString &, const QString &));
    void fill_folder(QTreeWidgetItem *folder, const QSet<QString> &expanded);
    static Prompts default_prompts(QWidget *parent);

    QTreeWidget *m_tree = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_add_button = nullptr;
    QFileSystemWatcher *m_watcher = nullptr;
    QSet<QString> m_watched;
    // In the order of adding, which is the order shown and stored.
    QList<QPair<QString, QTreeWidgetItem *>> m_projects;
    QHash<QString, QTreeWidgetItem *> m_project_index;
    QSet<QString> m_missing_projects;
    // Parents watched for missing projects, apart from the loaded folders in m_watched.
    QSet<QString> m_parent_watches;
    Prompts m_prompts;
};
