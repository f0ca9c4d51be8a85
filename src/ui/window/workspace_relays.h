#pragma once

#include <QObject>
#include <QString>

#include <functional>

class Sidebar;
class QWidget;

// The main window's side of the sidebar: opens what the explorer and the project search ask for,
// adds project folders, starts a search within one project, and runs the settings dialog for
// the sidebar and the toolbar alike. Owned by the main window.
class WorkspaceRelays : public QObject
{
    Q_OBJECT

public:
    WorkspaceRelays(QWidget *window, Sidebar *sidebar);

    // The folder chooser behind add_workspace_folder; an empty answer adds nothing.
    void set_folder_chooser(std::function<QString()> chooser)
    {
        m_choose_folder = std::move(chooser);
    }

    // The settings dialog, modal.
    void open_settings();
    void add_workspace_folder();
    // The search panel gets that one project as its folders and shows.
    void find_in_folder(const QString &folder);
    // A double-clicked search result: a file that still exists opens at the start of that line.
    void open_search_result(const QString &path, int line);

Q_SIGNALS:
    // The window opens the Lua file in the editor; a line from 1 puts the caret at its start.
    void lua_file_requested(const QString &path, int line);
    void settings_changed();

private:
    QWidget *m_window;
    Sidebar *m_sidebar;
    std::function<QString()> m_choose_folder;
};
