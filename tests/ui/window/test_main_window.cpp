/*
 * Tests MainWindow as built: its frame and menus, how disabled menu entries are painted, the
 * recent-files menu, routing of dropped files, module switching, the sidebar shortcut, theme
 * toggling, stored window state and the staged start. init clears the config and sets the dark
 * theme before every test. That way stored recent files, geometry and splitter sizes from one test
 * never reach the next, and the colour checks can rely on dark theme values. The helpers at the
 * top read menus as plain lists, send drag-and-drop events straight to the window and write
 * fixture files into temporary directories.
 */
#include "common/shown_text.h"
#include "common/test_support.h"
#include "core/app_log.h"
#include "core/config.h"
#include "core/recent_files.h"
#include "ui/main_window.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/sidebar/sidebar.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/skin/skin_manager.h"
#include "ui/toolbar/main_toolbar.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QImage>
#include <QShortcut>
#include <QSignalSpy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Separators come out as "-", so one list comparison checks entry order and separator positions
// together.
QStringList menu_texts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// Matches the menu bar entry's text exactly; nullptr when no entry has that title.
QMenu *top_menu(MainWindow &w, const QString &title)
{
    for (QAction *a : w.menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

void drop_files(MainWindow &w, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPointF pos(w.width() / 2.0, w.height() / 2.0);
    // Drag-enter then drop, both sent synchronously at the window's centre; the drop is sent only
    // once the enter was accepted.
    QDragEnterEvent enter(pos.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &drop);
}

QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    // The path is returned whether or not the file could be opened for writing.
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
    return path;
}

// A small image file of one colour; an empty text when it could not be written.
QString write_image(const QTemporaryDir &dir, const QString &name, QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void init()
    {
        config().clear();
        set_theme(QStringLiteral("dark"));
    }

    // Without the Staged argument the window is complete on construction, with three modules, two
    // splitter panes and a sidebar between 48 and 300 px wide.
    void frame()
    {
        MainWindow w;
        QVERIFY(w.is_startup_complete());
        QCOMPARE(w.windowTitle(), QStringLiteral("QRVColorPicker v1.0.1"));
        QCOMPARE(w.minimumSize(), QSize(1200, 800));
        QCOMPARE(w.module_stack()->count(), 3);
        QCOMPARE(w.splitter()->count(), 2);
        QCOMPARE(w.sidebar()->minimumWidth(), 48);
        QVERIFY(w.sidebar()->maximumWidth() <= 300);
        QVERIFY(w.acceptDrops());
    }

    void menus()
    {
        MainWindow w;
        QCOMPARE(menu_texts(top_menu(w, QStringLiteral("文件"))),
                 (QStringList{"新建", "打开...", "保存", "-", "最近打开", "-", "退出"}));
        QCOMPARE(menu_texts(top_menu(w, QStringLiteral("编辑"))),
                 (QStringList{"撤销", "重做", "-", "查找...", "替换...", "跳转到行..."}));
        QCOMPARE(menu_texts(top_menu(w, QStringLiteral("视图"))),
                 (QStringList{"切换侧边栏", "-", "向右拆分编辑器", "关闭编辑器组"}));
        QCOMPARE(menu_texts(top_menu(w, QStringLiteral("帮助"))), QStringList{"关于"});
        // Starts disabled, as the window opens with one editor group.
        QVERIFY(!w.close_group_action()->isEnabled());
    }

    // Disabled entries must look disabled: the brightest ink of an entry is its text colour.
    void disabled_menu_entries_are_drawn_disabled()
    {
        MainWindow w;
        QMenu *view = top_menu(w, QStringLiteral("视图"));
        // grab renders the menu without showing it, so the pixels can be read back.
        const QImage shot = view->grab().toImage();
        // Scans every pixel of the entry's rectangle and keeps the lightest, the first one on
        // ties. It comes back as upper-case #RRGGBB, the form get_color is compared in.
        const auto brightest = [&shot, view](QAction *action) {
            const QRect r = view->actionGeometry(action);
            int best = 0;
            QColor ink;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (const QColor c(shot.pixel(x, y)); c.lightness() > best) {
                        best = c.lightness();
                        ink = c;
                    }
            return ink.name(QColor::HexRgb).toUpper();
        };
        // The first entry of the view menu is the sidebar toggle, which is enabled here.
        QAction *sidebar = view->actions().at(0);
        QVERIFY(sidebar->isEnabled());
        QCOMPARE(brightest(sidebar), get_color(QStringLiteral("fg_primary")));
        // One editor group: it can be split but not closed.
        QVERIFY(w.split_right_action()->isEnabled());
        QCOMPARE(brightest(w.split_right_action()), get_color(QStringLiteral("fg_primary")));
        QVERIFY(!w.close_group_action()->isEnabled());
        QCOMPARE(brightest(w.close_group_action()), get_color(QStringLiteral("fg_disabled")));
    }

    void recent_menu_follows_the_list()
    {
        QTemporaryDir dir;
        const QString first = write_file(dir, QStringLiteral("first.lua"), "a = 1");
        // A name that looks like markup is shown as it is, in the menu and its tooltip.
        const QString second = write_file(dir, QStringLiteral("<b>second.lua"), "b = 2");
        MainWindow w;
        // An empty list shows one disabled placeholder entry.
        QCOMPARE(menu_texts(w.recent_menu()), QStringList{"(无)"});
        QVERIFY(!w.recent_menu()->actions().first()->isEnabled());

        QVERIFY(w.open_lua_file(first));
        QVERIFY(w.open_lua_file(second));
        // Newest first: second was opened last, so it heads the list, followed by a separator and
        // the clear entry.
        QCOMPARE(menu_texts(w.recent_menu()),
                 (QStringList{"<b>second.lua", "first.lua", "-", "清除列表"}));
        QCOMPARE(shown_text::tooltip(w.recent_menu()->actions().first()->toolTip()), second);

        // The last action is the clear entry; it empties both the menu and the stored list.
        w.recent_menu()->actions().last()->trigger();
        QCOMPARE(menu_texts(w.recent_menu()), QStringList{"(无)"});
        QVERIFY(recent_files::load().isEmpty());
    }

    void missing_recent_file_is_reported()
    {
        recent_files::add(QStringLiteral("/no/such/file.lua"));
        MainWindow w;
        // The only recent entry points at a path that does not exist; triggering it logs that
        // path.
        w.recent_menu()->actions().first()->trigger();
        QVERIFY(
            w.log_panel()->shown_text().contains(QStringLiteral("文件不存在: /no/such/file.lua")));
    }

    void drop_routes_by_extension()
    {
        QTemporaryDir dir;
        // The smallest valid GIF: one white pixel.
        const QByteArray one_pixel_gif =
            QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c0000000001"
                                "0001000002024401003b");
        const QString gif = write_file(dir, QStringLiteral("anim.GIF"), one_pixel_gif);
        const QString broken = write_file(dir, QStringLiteral("broken.png"), "not an image");
        const QString lua = write_file(dir, QStringLiteral("main.lua"), "print(1)");
        const QString txt = write_file(dir, QStringLiteral("notes.TXT"), "x");
        MainWindow w;
        // One drop with four files. The upper-case .GIF opens as an image and switches to module
        // 0, and the broken .png is reported. .TXT is reported in lower case as .txt. Only lua and
        // gif reach the recent list, lua first because it was dropped after gif.
        drop_files(w, {gif, lua, txt, broken});
        const QString log = w.log_panel()->shown_text();
        QVERIFY2(log.contains(QStringLiteral("打开图像: ") + gif), qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("无法打开图像: ") + broken));
        QCOMPARE(w.module_stack()->currentIndex(), 0);
        QVERIFY(log.contains(QStringLiteral("不支持的文件类型: .txt")));
        QCOMPARE(recent_files::load(), (QStringList{lua, gif}));
    }

    // A drop names its file relative to this process, and the recent list keeps it once.
    void dropped_paths_are_remembered_absolute()
    {
        QTemporaryDir dir;
        write_file(dir, QStringLiteral("rel.lua"), "print(1)");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        // Restores the working directory however the test ends, so later tests resolve paths as
        // before.
        const auto restore = qScopeGuard([previous] { QDir::setCurrent(previous); });
        const QString absolute = QDir::currentPath() + QStringLiteral("/rel.lua");
        MainWindow w;
        // Three spellings of one file collapse into a single absolute entry.
        drop_files(w, {QStringLiteral("rel.lua"), QStringLiteral("./rel.lua"), absolute});
        QCOMPARE(recent_files::load(), QStringList{absolute});
    }

    void module_switches_follow_the_module_stack()
    {
        QTemporaryDir dir;
        const QString path = write_image(dir, QStringLiteral("shot.png"), {4, 4}, Qt::blue);
        QVERIFY(!path.isEmpty());
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Ids of the checked module switches; exactly one is expected to be checked at a time.
        const auto checked = [&w] {
            QList<int> ids;
            for (int id = 0; id < 3; ++id)
                if (w.toolbar()->module_button(id)->isChecked())
                    ids << id;
            return ids;
        };
        QTest::mouseClick(w.toolbar()->module_button(1), Qt::LeftButton);
        QCOMPARE(w.module_stack()->currentIndex(), 1);
        QCOMPARE(checked(), QList<int>{1});
        // Opening an image brings the picker back, and its switch with it.
        QVERIFY(w.open_image(path));
        QCOMPARE(w.module_stack()->currentIndex(), 0);
        QCOMPARE(checked(), QList<int>{0});
        // Set on the stack directly, with no click, so the switches follow the stack itself.
        w.module_stack()->setCurrentIndex(2);
        QCOMPARE(checked(), QList<int>{2});
    }

    void sidebar_key_runs_once_per_press()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Activated so the key event goes to this window; each Ctrl+B flips the sidebar once, and
        // two presses bring it back.
        w.activateWindow();
        QVERIFY(w.sidebar()->isVisible());
        QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!w.sidebar()->isVisible());
        QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
        QVERIFY(w.sidebar()->isVisible());
    }

    void theme_toggle_does_not_touch_the_setting()
    {
        MainWindow w;
        const QString before = w.styleSheet();
        QVERIFY(before.contains(QStringLiteral("#1E1E1E"), Qt::CaseInsensitive));
        // Toggling switches dark to light and back, restores the exact stylesheet, and writes no
        // laf/color setting.
        w.toggle_theme();
        QCOMPARE(skin_manager().theme_name(), QStringLiteral("light"));
        QVERIFY(w.styleSheet().contains(QStringLiteral("#FFFFFF"), Qt::CaseInsensitive));
        w.toggle_theme();
        QCOMPARE(skin_manager().theme_name(), QStringLiteral("dark"));
        QCOMPARE(w.styleSheet(), before);
        QVERIFY(!config().settings().contains(QStringLiteral("laf/color")));
    }

    void window_state_round_trip()
    {
        {
            // Built in an inner scope: by its end the window has been closed and destroyed, and
            // the geometry key must then be stored.
            MainWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // 420 against 900, so after restoring, the first pane must still be the narrower one.
            w.splitter()->setSizes({420, 900});
            w.close();
        }
        QVERIFY(config().settings().contains(QStringLiteral("geometry")));
        config().reopen(); // read back as the INI file keeps it: sizes come back as text
        MainWindow w;
        w.resize(1400, 900);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QList<int> sizes = w.splitter()->sizes();
        QCOMPARE(sizes.size(), 2);
        QVERIFY2(sizes.at(0) < sizes.at(1),
                 qPrintable(QStringLiteral("%1 %2").arg(sizes.at(0)).arg(sizes.at(1))));
    }

    void bad_stored_splitter_sizes_are_ignored()
    {
        // Sizes that are not numbers and geometry that is not valid must both be ignored: the
        // splitter keeps two panes and a non-zero first pane.
        config().settings().setValue(QStringLiteral("splitterSizes"), QStringList{"wide", "x"});
        config().settings().setValue(QStringLiteral("geometry"), QByteArray("garbage"));
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.splitter()->count(), 2);
        QVERIFY(w.splitter()->sizes().at(0) > 0);
    }

    void staged_start_completes_after_the_first_paint()
    {
        // Staged: the constructor builds only the frame, with toolbar, status bar and four menus.
        // The rest waits for the first paint or for something that needs it.
        MainWindow w(nullptr, MainWindow::Startup::Staged);
        QSignalSpy completed(&w, &MainWindow::startup_completed);
        // The frame alone: no module, no picker, no Lua host, no keymap yet.
        QVERIFY(!w.is_startup_complete());
        QVERIFY(!w.color_picker() && !w.picker() && !w.lua_bridge() && !w.keymap());
        QVERIFY(!w.left_panel() && !w.editor_commands());
        QCOMPARE(w.module_stack()->count(), 0);
        QVERIFY(w.toolbar() && w.main_status_bar() && w.menuBar()->actions().size() == 4);
        // Logged before any log view exists; it must still appear once the start completes.
        app_log(LogLevel::Info, QStringLiteral("written before the log view"));

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(completed.size(), 1);
        QVERIFY(w.color_picker() && w.picker() && w.lua_bridge() && w.keymap());
        QVERIFY(w.left_panel() && w.editor_commands());
        QTRY_VERIFY(w.left_panel()->isVisible());
        // The left panel holds the same log panel the window exposes.
        QCOMPARE(w.left_panel()->log_panel(), static_cast<QWidget *>(w.log_panel()));
        // The editors start without a page: none is built before one is needed.
        QVERIFY(w.findChildren<LuaEditor *>().isEmpty());
        QCOMPARE(w.module_stack()->count(), 3);
        QCOMPARE(w.module_stack()->currentWidget(), w.color_picker());
        QVERIFY(w.log_panel()->shown_text().contains(QStringLiteral("written before the log view")));
        // Completing again changes nothing.
        w.complete_startup();
        QCOMPARE(completed.size(), 1);
        QCOMPARE(w.module_stack()->count(), 3);
    }

    void staged_start_completes_when_something_needs_the_picker()
    {
        QTemporaryDir dir;
        const QString path = write_image(dir, QStringLiteral("a.png"), {8, 6}, Qt::red);
        QVERIFY(!path.isEmpty());

        // An image handed over before the first paint opens at once.
        MainWindow opened(nullptr, MainWindow::Startup::Staged);
        // open_image needs the picker, so it completes the start and the image lands as the first
        // tab.
        QVERIFY(opened.open_image(path));
        QVERIFY(opened.is_startup_complete());
        QCOMPARE(opened.color_picker()->images_tab()->count(), 1);

        // A window shortcut reaching for the picker completes the start instead of crashing.
        MainWindow keyed(nullptr, MainWindow::Startup::Staged);
        QShortcut *zoom_in = nullptr;
        // Found by key sequence and fired by emitting activated, so the window needs neither to be
        // shown nor to have focus.
        for (QShortcut *shortcut : keyed.findChildren<QShortcut *>())
            if (shortcut->key() == QKeySequence(QStringLiteral("Ctrl+Alt+=")))
                zoom_in = shortcut;
        QVERIFY(zoom_in);
        emit zoom_in->activated();
        QVERIFY(keyed.is_startup_complete());
    }
};

// QTEST_MAIN creates the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
