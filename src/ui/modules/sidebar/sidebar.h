#pragma once

#include "ui/base/themed_widget.h"

class ActivityBar;
class FileExplorer;
class QStackedWidget;
class SearchPanel;

// The window's left edge: the activity bar and beside it one panel at a time, the file explorer
// or the project search. Relays their requests to the main window.
//
// The panels are built on first need (ensure_panels: a button, a shortcut, a project added), so
// the window's start holds only the bar; the explorer reads workspaces.json then.
class Sidebar : public ThemedWidget
{
    Q_OBJECT

public:
    static constexpr int PANEL_EXPLORER = 0;
    static constexpr int PANEL_SEARCH = 1;

    explicit Sidebar(QWidget *parent = nullptr);

    void ensure_panels();
    bool has_panels() const { return m_explorer != nullptr; }

    // Adds a project; the search covers every project afterwards, and a folded sidebar
    // unfolds the explorer.
    void add_workspace(const QString &path);
    void set_root_path(const QString &path) { add_workspace(path); }
    void toggle_explorer();
    void toggle_search();
    // Shows the search panel with the folders it was given.
    void show_search();
    // The window's keys: whatever the sidebar showed before (hidden as a whole, folded, or the
    // other panel), they end with that panel shown and the keyboard in it (the search field, or
    // the explorer's tree).
    void reveal_search();
    void reveal_explorer();

    bool is_panel_visible() const { return m_panel_visible; }
    int current_panel() const { return m_current; }
    // The activity bar's width, plus the panel's while one shows.
    int current_width() const;

    ActivityBar *activity_bar() const { return m_bar; }
    QStackedWidget *panel_stack() const { return m_stack; }
    FileExplorer *explorer();
    SearchPanel *search_panel();

Q_SIGNALS:
    void file_selected(const QString &path);
    void file_preview(const QString &path, int line);
    // A double-clicked search result, with its 1-based line.
    void search_result_selected(const QString &path, int line);
    void settings_clicked();
    void open_folder_clicked();
    void panel_toggled(bool visible, int width);
    void find_in_folder_requested(const QString &project_path);

private:
    void on_explorer_toggled(bool pressed);
    void on_search_toggled(bool pressed);
    void show_panel(int index);
    void hide_panel();

    ActivityBar *m_bar = nullptr;
    QStackedWidget *m_stack = nullptr;
    FileExplorer *m_explorer = nullptr;
    SearchPanel *m_search = nullptr;
    bool m_panel_visible = false;
    int m_current = PANEL_EXPLORER;
    // Set while show_search presses the button: the search keeps the folders it was given.
    bool m_keep_search_folders = false;
};
