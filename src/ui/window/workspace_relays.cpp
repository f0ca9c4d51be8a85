/*
 * Relays the sidebar's signals for the window. File picks and search results become
 * lua_file_requested; the settings, open-folder and find-in-folder clicks are handled here against
 * the sidebar itself.
 */
#include "ui/window/workspace_relays.h"

#include "ui/modules/dialogs/settings_dialog.h"
#include "ui/modules/sidebar/search_panel.h"
#include "ui/modules/sidebar/sidebar.h"

#include <QFileDialog>
#include <QFileInfo>

WorkspaceRelays::WorkspaceRelays(QWidget *window, Sidebar *sidebar)
    : QObject(window), m_window(window), m_sidebar(sidebar)
{
    // The default chooser is a folder dialog over the window; set_folder_chooser replaces it.
    m_choose_folder = [window] {
        return QFileDialog::getExistingDirectory(window, QStringLiteral("选择工作区文件夹"));
    };
    connect(sidebar, &Sidebar::file_selected, this,
            [this](const QString &path) { Q_EMIT lua_file_requested(path, 0); });
    connect(sidebar, &Sidebar::search_result_selected, this, &WorkspaceRelays::open_search_result);
    connect(sidebar, &Sidebar::settings_clicked, this, &WorkspaceRelays::open_settings);
    connect(sidebar, &Sidebar::open_folder_clicked, this, &WorkspaceRelays::add_workspace_folder);
    connect(sidebar, &Sidebar::find_in_folder_requested, this, &WorkspaceRelays::find_in_folder);
    // A single click on a result (file_preview) is left alone.
}

void WorkspaceRelays::open_settings()
{
    SettingsDialog dialog(m_window);
    // The dialog lives on the stack, so this connection ends when exec returns and the dialog is
    // destroyed.
    connect(&dialog, &SettingsDialog::settings_changed, this, &WorkspaceRelays::settings_changed);
    dialog.exec();
}

void WorkspaceRelays::add_workspace_folder()
{
    const QString folder = m_choose_folder();
    if (!folder.isEmpty())
        m_sidebar->add_workspace(folder);
}

void WorkspaceRelays::find_in_folder(const QString &folder)
{
    m_sidebar->search_panel()->set_project_scope(folder);
    m_sidebar->show_search();
}

void WorkspaceRelays::open_search_result(const QString &path, int line)
{
    // A result whose file was deleted, or is now a folder, since the search ran is dropped without
    // a message.
    if (QFileInfo(path).isFile())
        Q_EMIT lua_file_requested(path, line);
}
