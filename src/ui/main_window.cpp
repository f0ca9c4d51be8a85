#include "ui/main_window.h"

#include "core/app_log.h"
#include "core/config.h"
#include "core/file_routing.h"
#include "core/keymap/keymap_handler.h"
#include "core/keymap/virtual_keys.h"
#include "core/lua/lua_script_runtime.h"
#include "core/lua_api/lua_bridge.h"
#include "core/lua_api/lua_callback_manager.h"
#include "core/recent_files.h"
#include "network/script_runner.h"
#include "core/shortcut_registry.h"
#include "formats/lua_format_discovery.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/color_section.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/sidebar/sidebar.h"
#include "ui/skin/fonts.h"
#include "ui/skin/icons.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/check_lab_coordinator.h"
#include "ui/window/device_coordinator.h"
#include "ui/window/log_coordinator.h"
#include "ui/window/node_debugger_coordinator.h"
#include "ui/window/editor_commands.h"
#include "ui/window/encoding_commands.h"
#include "ui/window/picker_coordinator.h"
#include "ui/window/script_coordinator.h"
#include "ui/window/screenshot_coordinator.h"
#include "ui/window/workspace_relays.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

MainWindow::MainWindow(QWidget *parent, Startup startup)
    : QMainWindow(parent), m_staged(startup == Startup::Staged)
{
    setWindowTitle(QStringLiteral("QRVColorPicker v1.0.1"));
    setMinimumSize(get_size(QStringLiteral("window_min_width")),
                   get_size(QStringLiteral("window_min_height")));
    // Whatever is logged from here on reaches the log panel, once it exists.
    m_logs = new LogCoordinator(this);

    // The window's sheet goes on before the children exist, so each is polished once.
    apply_style_sheet();
    build_widget_tree();
    build_menu_bar();
    connect_signals();
    bind_window_shortcuts();
    setAcceptDrops(true);

    skin_manager().add_listener(this, [this] { apply_style_sheet(); });

    if (!m_staged)
        complete_startup();
}

void MainWindow::complete_startup()
{
    if (m_completion_started)
        return;
    m_completion_started = true;
    // The code font may be one of the bundled ones; nothing before this point draws with it.
    static const bool fonts_loaded = (init_fonts(), true);
    Q_UNUSED(fonts_loaded);
    // Task bars and window switchers show it; drawn from its vector source after the first paint.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(load_icon(QStringLiteral("app/qrvcolorpicker.svg")));
    build_modules();
    m_editor_commands = new EditorCommands(this, m_editor_panel);
    m_editor_commands->set_split_actions(m_split_right_action, m_close_group_action);
    connect(m_editor_commands, &EditorCommands::caret_moved, m_status_bar,
            &MainStatusBar::update_editor_position);
    new EncodingCommands(this, m_editor_panel, m_status_bar->encoding_label());
    m_picker = new PickerCoordinator(this, m_color_picker, m_status_bar);
    connect_module_signals();
    attach_lua_bridge();
    build_script_side();
    m_picker->load_formats();
    m_check_lab = new CheckLabCoordinator(this, m_color_picker, m_picker, m_scripts, m_logs);
    m_keymap = std::make_unique<KeymapHandler>(*m_picker);
    m_startup_complete = true;
    emit startup_completed();
}

PickerCoordinator &MainWindow::ensure_picker()
{
    complete_startup();
    return *m_picker;
}

ScriptCoordinator &MainWindow::ensure_scripts()
{
    complete_startup();
    return *m_scripts;
}

void MainWindow::build_script_side()
{
    m_logs->start_nlog_server();
    m_scripts = new ScriptCoordinator(this, m_status_bar, {}, get_script_runner());
    m_scripts->attach_left_panel(m_editor_panel);
    m_scripts->connect_runner();
}

NLogServer *MainWindow::nlog_server() const
{
    return m_logs->nlog_server();
}

ScriptRunner &MainWindow::script_runner() const
{
    return get_script_runner();
}

EditorCommands &MainWindow::ensure_editors()
{
    complete_startup();
    return *m_editor_commands;
}

void MainWindow::save_current_editor()
{
    ensure_editors().save();
}

void MainWindow::test_check_on_screenshots(const QString &code)
{
    complete_startup();
    m_check_lab->open_with_code(code);
}

void MainWindow::schedule_completion()
{
    if (!m_staged || m_completion_scheduled || m_completion_started)
        return;
    m_completion_scheduled = true;
    QMetaObject::invokeMethod(this, &MainWindow::complete_startup, Qt::QueuedConnection);
}

void MainWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The frame is on screen once its first paint is done; the rest follows in the next turn
    // of the event loop.
    schedule_completion();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    // Callbacks and format makers must not reach a bridge or facade that is going away.
    get_callback_manager().reset();
    skin_manager().remove_listener(this);
    set_app_log_handler({});
}

ColorRegisterManager &MainWindow::color_registers()
{
    return ensure_picker().color_registers();
}

RegionRegisterManager &MainWindow::region_registers()
{
    return ensure_picker().region_registers();
}

void MainWindow::attach_lua_bridge()
{
    // Format scripts may call the API, so it is attached before the formats are discovered.
    lua_format_discovery::install();
    m_lua_bridge = new LuaBridge(m_picker, this);
    connect(
        m_lua_bridge, &LuaBridge::show_message_signal, this,
        [this](const QString &title, const QString &message) { show_info(this, title, message); });
    connect(m_lua_bridge, &LuaBridge::update_ui_signal, m_picker,
            &PickerCoordinator::refresh_registers);
    m_lua_bridge->attach(get_lua_runtime(), get_callback_manager());
}

void MainWindow::connect_signals()
{
    // Panels come and go with their tabs; watching at the application level sees every one.
    qApp->installEventFilter(this);
    connect(m_toolbar, &MainToolBar::theme_toggled, this, &MainWindow::toggle_theme);
    connect(m_toolbar, &MainToolBar::module_switched, m_module_stack,
            &QStackedWidget::setCurrentIndex);
    // Pages also change without the toolbar (an opened image shows the picker).
    connect(m_module_stack, &QStackedWidget::currentChanged, m_toolbar,
            &MainToolBar::set_current_module);
    connect(m_toolbar, &MainToolBar::func_reference_clicked, this, &MainWindow::open_documentation);
    connect(m_toolbar, &MainToolBar::help_clicked, this, &MainWindow::open_documentation);
    connect(m_toolbar, &MainToolBar::about_clicked, this, &MainWindow::show_about);
    m_workspace = new WorkspaceRelays(this, m_sidebar);
    connect(m_toolbar, &MainToolBar::settings_clicked, m_workspace,
            &WorkspaceRelays::open_settings);
    // The explorer and the project search open scripts in the editor without the recent list.
    connect(m_workspace, &WorkspaceRelays::lua_file_requested, this,
            [this](const QString &path, int line) { ensure_editors().open_script(path, line); });
    // The dialog and the device services are made when the user first asks for them.
    m_devices = new DeviceCoordinator(this, m_toolbar, m_status_bar, m_logs);
    connect(m_toolbar, &MainToolBar::devices_clicked, m_devices,
            &DeviceCoordinator::open_devices_dialog);
    m_screenshots = new ScreenshotCoordinator(this, [this] {
        complete_startup();
        return m_color_picker;
    });
    connect(m_toolbar, &MainToolBar::screenshot_clicked, m_screenshots,
            &ScreenshotCoordinator::take_screenshot);
    connect(m_screenshots, &ScreenshotCoordinator::picker_page_requested, this,
            [this] { m_module_stack->setCurrentIndex(0); });
}

void MainWindow::connect_module_signals()
{
    connect(m_picker, &PickerCoordinator::format_changed, this, &MainWindow::format_changed);
    connect(m_picker, &PickerCoordinator::picker_page_requested, this,
            [this] { m_module_stack->setCurrentIndex(0); });
    ColorSection *section = m_color_picker->color_section();
    connect(section, &ColorSection::generate_code_clicked, this,
            [] { get_callback_manager().on_make_scripts_button_click(); });
    connect(section, &ColorSection::register_clear_clicked, this,
            [](int index) { get_callback_manager().on_clear_button_click(index); });
    connect(section, &ColorSection::asxc_button_clicked, this,
            [](const QString &name) { get_callback_manager().on_asxc_button_click(name); });
}

void MainWindow::apply_style_sheet()
{
    const QString bg = get_color(QStringLiteral("bg_primary"));
    setStyleSheet(
        get_global_style() + QStringLiteral("\nQMainWindow { background-color: %1; }").arg(bg) +
        QStringLiteral("\nQMenuBar { background-color: %1; color: %2; }"
                       "\nQMenuBar::item:selected { background-color: %3; color: %4; }")
            .arg(get_color(QStringLiteral("bg_secondary")), get_color(QStringLiteral("fg_primary")),
                 get_color(QStringLiteral("bg_selected")),
                 get_color(QStringLiteral("fg_selected"))));
}

void MainWindow::activate_and_raise()
{
    if (isMinimized())
        showNormal();
    activateWindow();
    raise();
}

bool MainWindow::open_image(const QString &path)
{
    return ensure_picker().open_image(path);
}

bool MainWindow::open_lua_file(const QString &path)
{
    // A path that does not open (a stray argument of a second start, say) is not remembered.
    if (!ensure_editors().open_script(path))
        return false;
    add_recent_file(path);
    return true;
}

void MainWindow::open_snapshot(const QString &path)
{
    complete_startup();
    m_node_debugger->open_snapshot(path);
}

void MainWindow::open_handed_over_files(const QStringList &paths)
{
    for (const QString &path : paths) {
        switch (file_routing::for_hand_off(path)) {
        case FileKind::Image:
            open_image(path);
            break;
        case FileKind::Snapshot:
            open_snapshot(path);
            break;
        case FileKind::Lua:
        case FileKind::Unsupported:
            open_lua_file(path);
            break;
        }
    }
}

void MainWindow::open_command_line_files(const QStringList &arguments)
{
    for (const QString &arg : arguments) {
        switch (file_routing::for_command_line(arg)) {
        case FileKind::Image:
            open_image(arg);
            break;
        case FileKind::Lua:
            open_lua_file(arg);
            break;
        case FileKind::Snapshot:
            open_snapshot(arg);
            break;
        case FileKind::Unsupported:
            break;
        }
    }
}

void MainWindow::add_recent_file(const QString &path)
{
    recent_files::add(path);
    rebuild_recent_menu();
}

void MainWindow::open_recent_file(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        app_log(LogLevel::Error, QStringLiteral("文件不存在: %1").arg(path));
        return;
    }
    if (recent_files::opens_in_editor(path))
        open_lua_file(path);
    else
        open_image(path);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent *event)
{
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = file_routing::absolute_path(url.toLocalFile());
        switch (file_routing::for_drop(path)) {
        case FileKind::Image:
            if (open_image(path))
                add_recent_file(path);
            break;
        case FileKind::Lua:
            open_lua_file(path);
            break;
        case FileKind::Snapshot:
            open_snapshot(path);
            break;
        case FileKind::Unsupported:
            app_log(
                LogLevel::Warn,
                QStringLiteral("不支持的文件类型: %1").arg(file_routing::lower_extension(path)));
            break;
        }
    }
    event->acceptProposedAction();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // While an image panel has the focus its picker keys win over window shortcuts on the same
    // key (C sets corner C there rather than copying): claiming the override turns the key into
    // an ordinary press, which the panel leaves to the keymap.
    if (event->type() == QEvent::ShortcutOverride && qobject_cast<ImagePanel *>(watched) &&
        watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int vk = virtual_keys::event_to_vk(key);
        if (vk != 0 && m_keymap &&
            m_keymap->get_binding(vk, Modifiers::from_qt(key->modifiers()))) {
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Keys the image panel leaves unhandled reach the picker keymap; keys from text fields and
    // editors never do, because the focus is not on a panel then. With no image tab open the
    // picker page still takes the keymap's commands that need no image (the clipboard ones).
    QWidget *focus = QApplication::focusWidget();
    const bool handled =
        m_keymap && (qobject_cast<ImagePanel *>(focus) ? m_keymap->handle(event)
                                                       : picker_page_without_image(focus) &&
                                                             m_keymap->handle_without_image(event));
    if (handled) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

bool MainWindow::picker_page_without_image(const QWidget *focus) const
{
    if (!m_color_picker || m_module_stack->currentWidget() != m_color_picker ||
        m_color_picker->get_current_image_panel())
        return false;
    // Keys that reach the window from the editor side or the sidebar are not the picker's.
    return !focus || !(m_left_host->isAncestorOf(focus) || m_sidebar->isAncestorOf(focus));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_first_show) {
        m_first_show = false;
        restore_window_state();
        // Should the window never be painted (shown minimised, say), the rest still follows.
        if (m_staged)
            QTimer::singleShot(250, this, &MainWindow::complete_startup);
    }
}

void MainWindow::restore_window_state()
{
    QSettings &s = config().settings();
    const QByteArray geometry = s.value(QStringLiteral("geometry")).toByteArray();
    if (geometry.isEmpty() || !restoreGeometry(geometry)) {
        // First start: most of the screen, so the picker's columns are not squeezed.
        if (const QScreen *screen = this->screen()) {
            const QRect available = screen->availableGeometry();
            resize(available.size().boundedTo(QSize(1600, 1000)).expandedTo(minimumSize()));
            move(available.center() - rect().center());
        }
    }
    const QByteArray state = s.value(QStringLiteral("windowState")).toByteArray();
    if (!state.isEmpty())
        restoreState(state);

    // A remembered split wins over the default one; entries that are not whole numbers
    // leave the default in place.
    QList<int> sizes;
    const QVariantList stored = s.value(QStringLiteral("splitterSizes")).toList();
    for (const QVariant &v : stored) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok || n < 0) {
            sizes.clear();
            break;
        }
        sizes << n;
    }
    if (sizes.size() == m_splitter->count())
        m_splitter->setSizes(sizes);
}

void MainWindow::save_window_state()
{
    QSettings &s = config().settings();
    s.setValue(QStringLiteral("geometry"), saveGeometry());
    s.setValue(QStringLiteral("windowState"), saveState());
    QVariantList sizes;
    for (int n : m_splitter->sizes())
        sizes << n;
    s.setValue(QStringLiteral("splitterSizes"), sizes);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_editor_commands && !m_editor_commands->settle_unsaved_on_exit()) {
        event->ignore();
        return;
    }
    save_window_state();
    m_logs->shut_down();
    // Straight to the runner: without a device there is nothing to stop and nothing to say.
    if (m_scripts)
        m_scripts->runner().stop_script();
    event->accept();
}

void MainWindow::toggle_theme()
{
    set_theme(skin_manager().theme_name() == QLatin1String("dark") ? QStringLiteral("light")
                                                                   : QStringLiteral("dark"));
}

void MainWindow::toggle_sidebar()
{
    m_sidebar->setVisible(!m_sidebar->isVisible());
}
