#pragma once

#include "ui/modules/lua_editor/lua_editor_host.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class CheckLabCoordinator;
class ColorPickerModule;
class ColorRegisterManager;
class DeviceCoordinator;
class EditorCommands;
class KeymapHandler;
class LogCoordinator;
class LogPanel;
class NLogServer;
class LeftPanel;
class LuaBridge;
class MainStatusBar;
class NodeDebuggerCoordinator;
class PickerCoordinator;
class RegionRegisterManager;
class ScriptCoordinator;
class ScriptRunner;
class ScreenshotCoordinator;
class Sidebar;
class WorkspaceRelays;
class MainToolBar;
class QAction;
class QMenu;
class QSplitter;
class QStackedWidget;

// The one top-level window: assembles the modules, carries the menus and window shortcuts, and
// is the switchboard through which the modules talk to each other.
class MainWindow : public QMainWindow, public LuaEditorHost
{
    Q_OBJECT

public:
    // How much of the window is built before it is first shown.
    enum class Startup {
        Complete, // everything at construction
        Staged,   // the frame first; the modules, the editors, the picker and the Lua host right
                  // after the first paint, or as soon as anything needs them
    };

    explicit MainWindow(QWidget *parent = nullptr, Startup startup = Startup::Complete);
    ~MainWindow() override;

    // Builds what a staged start leaves for after the first paint; does nothing once done.
    void complete_startup();
    bool is_startup_complete() const { return m_startup_complete; }

    static constexpr int MAX_RECENT_FILES = 10;

    // Loads an image into a new picker tab; false (and an error in the log) when it cannot.
    bool open_image(const QString &path);
    // Opens a Lua file in the editor and, when it opened, puts it on the recent list.
    bool open_lua_file(const QString &path);
    // Shows the node debugger and opens a snapshot there (it reports in its status and the log).
    void open_snapshot(const QString &path);
    // The editor's save key: saves the current page.
    void save_current_editor() override;
    // The editor's "在截图上测试": the selected code in the check lab.
    bool offers_check_lab() const override { return m_check_lab != nullptr; }
    void test_check_on_screenshots(const QString &code) override;

    void activate_and_raise();
    // Switches the skin between dark and light for this run; the stored choice is untouched.
    void toggle_theme();
    // Paths handed over by a second start of the program.
    void open_handed_over_files(const QStringList &paths);
    // Arguments after the program path on the command line of a first start.
    void open_command_line_files(const QStringList &arguments);

    MainToolBar *toolbar() const { return m_toolbar; }
    MainStatusBar *main_status_bar() const { return m_status_bar; }
    Sidebar *sidebar() const { return m_sidebar; }
    WorkspaceRelays *workspace_relays() const { return m_workspace; }
    QSplitter *splitter() const { return m_splitter; }
    QStackedWidget *module_stack() const { return m_module_stack; }
    QMenu *recent_menu() const { return m_recent_menu; }
    QAction *split_right_action() const { return m_split_right_action; }
    QAction *close_group_action() const { return m_close_group_action; }
    LogCoordinator *logs() const { return m_logs; }
    // The modules and what hangs on them; null until the start-up is complete.
    ColorPickerModule *color_picker() const { return m_color_picker; }
    PickerCoordinator *picker() const { return m_picker; }
    LuaBridge *lua_bridge() const { return m_lua_bridge; }
    KeymapHandler *keymap() const { return m_keymap.get(); }
    LeftPanel *left_panel() const { return m_editor_panel; }
    EditorCommands *editor_commands() const { return m_editor_commands; }
    DeviceCoordinator *devices() const { return m_devices; }
    // The log under the editors, the script commands, and the services they use.
    LogPanel *log_panel() const { return m_log_panel; }
    ScriptCoordinator *scripts() const { return m_scripts; }
    // The nLog server when the "injection" log mode started it, else null.
    NLogServer *nlog_server() const;
    ScriptRunner &script_runner() const;
    ScreenshotCoordinator *screenshots() const { return m_screenshots; }
    NodeDebuggerCoordinator *node_debugger() const { return m_node_debugger; }
    CheckLabCoordinator *check_lab() const { return m_check_lab; }
    // These complete a staged start first.
    ColorRegisterManager &color_registers();
    RegionRegisterManager &region_registers();

Q_SIGNALS:
    void format_changed(const QString &name);
    void startup_completed();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_widget_tree();
    void build_modules();
    void build_menu_bar();
    void connect_signals();
    void connect_module_signals();
    void schedule_completion();
    PickerCoordinator &ensure_picker();
    ScriptCoordinator &ensure_scripts();
    void build_script_side();
    EditorCommands &ensure_editors();
    void attach_lua_bridge();
    void bind_window_shortcuts();
    void apply_style_sheet();
    // The picker page is shown with no image tab, and the focus is not on the editor side.
    bool picker_page_without_image(const QWidget *focus) const;

    void add_recent_file(const QString &path);
    void rebuild_recent_menu();
    void open_recent_file(const QString &path);

    void restore_window_state();
    void save_window_state();

    void toggle_sidebar();
    void show_about();
    void open_documentation();

    MainToolBar *m_toolbar = nullptr;
    Sidebar *m_sidebar = nullptr;
    WorkspaceRelays *m_workspace = nullptr;
    QSplitter *m_splitter = nullptr;
    // Holds the placeholder of the first frame, then the left panel.
    QWidget *m_left_host = nullptr;
    QWidget *m_left_placeholder = nullptr;
    LeftPanel *m_editor_panel = nullptr;
    EditorCommands *m_editor_commands = nullptr;
    LogPanel *m_log_panel = nullptr;
    LogCoordinator *m_logs = nullptr;
    ScriptCoordinator *m_scripts = nullptr;
    QStackedWidget *m_module_stack = nullptr;
    ColorPickerModule *m_color_picker = nullptr;
    PickerCoordinator *m_picker = nullptr;
    DeviceCoordinator *m_devices = nullptr;
    ScreenshotCoordinator *m_screenshots = nullptr;
    NodeDebuggerCoordinator *m_node_debugger = nullptr;
    CheckLabCoordinator *m_check_lab = nullptr;
    LuaBridge *m_lua_bridge = nullptr;
    std::unique_ptr<KeymapHandler> m_keymap;
    MainStatusBar *m_status_bar = nullptr;
    QMenu *m_recent_menu = nullptr;

    QAction *m_split_right_action = nullptr;
    QAction *m_close_group_action = nullptr;
    bool m_first_show = true;
    bool m_staged = false;
    bool m_completion_scheduled = false;
    bool m_completion_started = false;
    bool m_startup_complete = false;
};
