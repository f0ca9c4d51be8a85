#include "ui/main_window.h"

#include "core/app_log.h"
#include "core/config.h"
#include "core/file_routing.h"
#include "core/recent_files.h"
#include "core/shortcut_registry.h"
#include "ui/skin/skin_manager.h"
#include "ui/skin/styles.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("QRVColorPicker v1.0.1"));
    setMinimumSize(get_size(QStringLiteral("window_min_width")),
                   get_size(QStringLiteral("window_min_height")));

    build_widget_tree();
    build_menu_bar();
    connect_signals();
    bind_window_shortcuts();
    apply_style_sheet();
    setAcceptDrops(true);

    set_app_log_handler([this](LogLevel level, const QString &text) {
        append_log(int(level), text);
    });
    skin_manager().add_listener(this, [this] { apply_style_sheet(); });
}

MainWindow::~MainWindow()
{
    skin_manager().remove_listener(this);
    set_app_log_handler({});
}

void MainWindow::connect_signals()
{
    connect(m_toolbar, &MainToolBar::theme_toggled, this, &MainWindow::toggle_theme);
    connect(m_toolbar, &MainToolBar::module_switched, m_module_stack,
            &QStackedWidget::setCurrentIndex);
    connect(m_toolbar, &MainToolBar::func_reference_clicked, this, &MainWindow::open_documentation);
    connect(m_toolbar, &MainToolBar::help_clicked, this, &MainWindow::open_documentation);
    connect(m_toolbar, &MainToolBar::about_clicked, this, &MainWindow::show_about);
}

void MainWindow::apply_style_sheet()
{
    setStyleSheet(get_global_style() + QStringLiteral("\nQMainWindow { background-color: %1; }")
                                           .arg(get_color(QStringLiteral("bg_primary"))));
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
    // The picker module takes over here once it exists; until then the request is only logged.
    const bool ok = QFileInfo(path).isFile();
    if (ok) {
        app_log(LogLevel::Info, QStringLiteral("打开图像: %1").arg(path));
        m_module_stack->setCurrentIndex(0);
    } else {
        app_log(LogLevel::Error, QStringLiteral("无法打开图像: %1").arg(path));
    }
    return ok;
}

void MainWindow::open_lua_file(const QString &path)
{
    app_log(LogLevel::Info, QStringLiteral("打开脚本: %1").arg(path));
    add_recent_file(path);
}

void MainWindow::open_handed_over_files(const QStringList &paths)
{
    for (const QString &path : paths) {
        if (file_routing::for_hand_off(path) == FileKind::Image)
            open_image(path);
        else
            open_lua_file(path);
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
        const QString path = url.toLocalFile();
        switch (file_routing::for_drop(path)) {
        case FileKind::Image:
            if (open_image(path))
                add_recent_file(path);
            break;
        case FileKind::Lua:
            open_lua_file(path);
            break;
        case FileKind::Unsupported:
            app_log(LogLevel::Warn, QStringLiteral("不支持的文件类型: %1")
                                        .arg(file_routing::lower_extension(path)));
            break;
        }
    }
    event->acceptProposedAction();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_first_show) {
        m_first_show = false;
        restore_window_state();
    }
}

void MainWindow::restore_window_state()
{
    QSettings &s = config().settings();
    const QByteArray geometry = s.value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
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
    // Unsaved editors are asked about here once the editor groups exist.
    save_window_state();
    event->accept();
}

void MainWindow::toggle_theme()
{
    set_theme(skin_manager().theme_name() == QLatin1String("dark") ? QStringLiteral("light")
                                                                   : QStringLiteral("dark"));
}

void MainWindow::toggle_sidebar() { m_sidebar->setVisible(!m_sidebar->isVisible()); }

void MainWindow::append_log(int level, const QString &text)
{
    if (!m_log_view)
        return;
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss"));
    m_log_view->appendPlainText(QStringLiteral("[%1] [%2] %3")
                                    .arg(time, log_level_name(LogLevel(level)), text));
}
