#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class FindCommands;
class LeftPanel;
class LuaEditor;
class QAction;
class QWidget;

// The window's file and editor commands against the left panel: new, open, save, save as, close
// tab, undo, redo, find, replace, go to line, split and close group, the opening of scripts from
// outside (command line, hand-off, drops, the recent list, the sidebar), and the unsaved-files
// question of the close sequence. Owned by the main window; made with the left panel.
class EditorCommands : public QObject
{
    Q_OBJECT

public:
    EditorCommands(QWidget *window, LeftPanel *panel);

    LeftPanel *panel() const { return m_panel; }
    FindCommands *find() const { return m_find; }

    void new_file();
    void open_file();
    void save();
    void save_as();
    void close_tab();
    void undo();
    void redo();
    void show_find();
    void show_replace();
    void goto_line();
    void split_right();
    void close_group();
    // Shows or hides the current page's outline pane.
    void toggle_outline();

    // Opens the script in the active group and gives its editor the keyboard focus; a line from
    // 1 puts the caret at the start of that line. False when the file cannot be opened.
    bool open_script(const QString &path, int line = 0);

    // The close sequence's step for unsaved pages of every group: asks, and saves when told to.
    // True when the window may close; false when the user cancelled, a save dialog was
    // cancelled, or a save failed (which is shown).
    bool settle_unsaved_on_exit();

    // "向右拆分编辑器" and "关闭编辑器组" follow what the groups allow from now on.
    void set_split_actions(QAction *split, QAction *close_group);

Q_SIGNALS:
    // The caret of the current page, 0-based; told again whenever another page becomes current.
    void caret_moved(int line, int column);

private:
    void follow_current_caret();
    // The editor the focus is in when it is one of the panel's, else the current page's.
    LuaEditor *edit_target() const;
    LuaEditor *current_text() const;
    void update_split_actions();

    QWidget *m_window;
    LeftPanel *m_panel;
    FindCommands *m_find;
    QPointer<QAction> m_split_action;
    QPointer<QAction> m_close_group_action;
    QMetaObject::Connection m_caret_connection;
};
