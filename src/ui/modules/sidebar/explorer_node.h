#pragma once

#include "core/workspace/folder_listing.h"

#include <QIcon>
#include <QList>
#include <QTreeWidgetItem>

#include <vector>

// A file or folder node of the explorer. Name, kind, loaded state and icon are plain members
// answered through data() under the display, decoration and explorer roles; a node below a project
// works its path out from its parents. Keeping them as item data cost several variants and a
// path string per node, most of the time it took to show a folder of ten thousand files.
class ExplorerNode : public QTreeWidgetItem
{
public:
    // A project node, which knows its path.
    ExplorerNode(QString name, QString project_path, const QIcon &icon);
    // A node below a project or another folder.
    ExplorerNode(QString name, bool is_dir, const QIcon &icon);

    // The tooltip of an entry whose name is not UTF-8.
    static QString unusable_name_note();

    // The nodes of a folder's entries: folders first (links to folders among them), then files,
    // each group in case-insensitive name order; folders carry an empty placeholder child. An
    // entry whose name is not UTF-8 is shown marked, without a path, so nothing acts on a name
    // that would reach another entry or none.
    static QList<QTreeWidgetItem *> make_children(std::vector<FolderEntry> entries);

    QVariant data(int column, int role) const override;
    void setData(int column, int role, const QVariant &value) override;

    const QString &name() const { return m_name; }
    // Empty for an entry whose name is not UTF-8.
    QString path() const;
    bool is_dir() const { return m_is_dir; }
    bool is_usable() const { return m_usable; }
    bool is_project() const { return m_is_project; }

private:
    QString m_name;
    QString m_project_path; // projects only
    QIcon m_icon;
    bool m_is_dir;
    bool m_is_project;
    bool m_loaded = false;
    bool m_usable = true;
};
