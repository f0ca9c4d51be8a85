#pragma once

#include <QMainWindow>
#include <QPointer>

#include <memory>

class ColorPickerModule;
class ColorRegisterManager;
class KeymapHandler;
class LuaBridge;
class MainStatusBar;
class PickerCoordinator;
class RegionRegisterManager;
class MainToolBar;
class QAction;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;

// The one top-level window: assembles the modules, carries the menus and window shortcuts, and
// is the switchboard through which the modules talk to each other.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    static constexpr int MAX_RECENT_FILES = 10;

    // Loads an image into a new picker tab; false (and an error in the log) when it cannot.
    bool open_image(const QString &path);
    void open_lua_file(const QString &path);

    void activate_and_raise();
    // Switches the skin between dark and light for this run; the stored choice is untouched.
    void toggle_theme();
    // Paths handed over by a second start of the program.
    void open_handed_over_files(const QStringList &paths);
    // Arguments after the program path on the command line of a first start.
    void open_command_line_files(const QStringList &arguments);

    MainToolBar *toolbar() const { return m_toolbar; }
    MainStatusBar *main_status_bar() const { return m_status_bar; }
    QWidget *sidebar() const { return m_sidebar; }
    QSplitter *splitter() const { return m_splitter; }
    QStackedWidget *module_stack() const { return m_module_stack; }
    QMenu *recent_menu() const { return m_recent_menu; }
    QAction *split_right_action() const { return m_split_right_action; }
    QAction *close_group_action() const { return m_close_group_action; }
    QPlainTextEdit *log_view() const { return m_log_view; }
    ColorPickerModule *color_picker() const { return m_color_picker; }
    PickerCoordinator *picker() const { return m_picker; }
    ColorRegisterManager &color_registers() const;
    RegionRegisterManager &region_registers() const;
    LuaBridge *lua_bridge() const { return m_lua_bridge; }
    KeymapHandler *keymap() const { return m_keymap.get(); }

Q_SIGNALS:
    void format_changed(const QString &name);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build_widget_tree();
    void build_menu_bar();
    void connect_signals();
    void attach_lua_bridge();
    void bind_window_shortcuts();
    void apply_style_sheet();
    void style_log_view();

    void add_recent_file(const QString &path);
    void rebuild_recent_menu();
    void open_recent_file(const QString &path);

    void restore_window_state();
    void save_window_state();

    void toggle_sidebar();
    void show_about();
    void open_documentation();
    void append_log(int level, const QString &text);

    MainToolBar *m_toolbar = nullptr;
    QWidget *m_sidebar = nullptr;
    QSplitter *m_splitter = nullptr;
    QWidget *m_left_panel = nullptr;
    QPlainTextEdit *m_log_view = nullptr;
    QStackedWidget *m_module_stack = nullptr;
    ColorPickerModule *m_color_picker = nullptr;
    PickerCoordinator *m_picker = nullptr;
    LuaBridge *m_lua_bridge = nullptr;
    std::unique_ptr<KeymapHandler> m_keymap;
    MainStatusBar *m_status_bar = nullptr;
    QMenu *m_recent_menu = nullptr;
    QAction *m_split_right_action = nullptr;
    QAction *m_close_group_action = nullptr;
    bool m_first_show = true;
};
