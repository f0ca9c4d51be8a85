// The window against a simulated device: the toolbar's screenshot into picker tabs with the
// automatic save, and the node-tree page from refresh to code in the editor.
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/config.h"
#include "core/node_tree/node_tree.h"
#include "network/device_client.h"
#include "network/node_device_link.h"
#include "ui/main_window.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/modules/color_picker/color_picker_module.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_debugger_module.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/device_coordinator.h"
#include "ui/window/node_debugger_coordinator.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolBar>
#include <QtTest>

#include <memory>

namespace {

// Searches every descendant, not only direct children, and returns the first push button whose
// text is an exact match. It returns null when none matches, which click_toolbar then reports.
QPushButton *button_in(QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A screenshot the simulator serves as it is: noise, so any change of a pixel shows.
QByteArray noisy_png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same image on every run. Random pixels mean any re-encoding,
    // scaling or colour change would alter some pixel and fail the comparison.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Each pixel keeps full alpha (0xff000000) and takes 24 random bits for its colour.
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return test_support::png_bytes(image);
}

} // namespace

class TestDevicePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<MainWindow> m_window;

    void start(const QStringList &arguments = {})
    {
        // The simulator is started with the test's arguments, and everything after this depends on
        // is_ready. QVERIFY returns from start on failure, so the caller's later steps see no
        // window.
        m_device = std::make_unique<SimulatedDevice>(arguments);
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        m_window = std::make_unique<MainWindow>();
        m_window->resize(1500, 1000);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // What the devices dialog hands on once the device answered it; the client connects in
        // the background.
        m_window->devices()->on_device_connected(m_device->address(), m_device->http_port());
        // The status bar is polled for up to 10 s, because the client connects in the background;
        // the shared client is then checked directly.
        QTRY_VERIFY_WITH_TIMEOUT(m_window->main_status_bar()->is_connected(), 10000);
        QVERIFY(get_device_client().is_connected());
    }

    // Assertions on the log read the text the log panel shows, so they depend on what the window
    // printed during the test.
    QString log() const { return m_window->log_panel()->shown_text(); }

    void click_toolbar(const QString &text)
    {
        QPushButton *button = button_in(m_window->toolbar(), text);
        QVERIFY2(button, qPrintable(text));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // The device client is the shared instance from get_device_client, so its connection and
    // timeouts would otherwise carry into the next test. The window goes first, then the
    // connection and the default timeouts, then the simulator. The config's save flag and QRV_ADB
    // are cleared as well.
    void cleanup()
    {
        m_window.reset();
        get_device_client().disconnect();
        get_device_client().set_timeouts(DeviceClient::Timeouts());
        m_device.reset();
        config().set_screenshot_need_save(false);
        qunsetenv("QRV_ADB");
    }

    void screenshots_open_tabs_and_are_saved_byte_for_byte()
    {
        const QByteArray png = noisy_png(QSize(360, 640));
        const QString source = test_support::temp_root() + QStringLiteral("/screen.png");
        QVERIFY(test_support::write_file(source, png));
        const QString folder = test_support::temp_root() + QStringLiteral("/shots/device");
        config().set_screenshot_need_save(true);
        config().set_screenshot_save_path(folder);
        // The simulator is told to serve the noisy file's bytes as its screenshot.
        start({QStringLiteral("--screenshot"), source});

        ClosableTabWidget *tabs = m_window->color_picker()->images_tab();
        const int before = tabs->count();
        // Two presses in a row: each answer opens exactly one tab.
        click_toolbar(QStringLiteral("截图"));
        click_toolbar(QStringLiteral("截图"));
        // Both answers may take a while. The short pause and recheck after them make sure no third
        // tab appears late.
        QTRY_COMPARE_WITH_TIMEOUT(tabs->count(), before + 2, 20000);
        QTest::qWait(200);
        QCOMPARE(tabs->count(), before + 2);
        // The screenshot leaves the module stack on page 0; the node page is index 1.
        QCOMPARE(m_window->module_stack()->currentIndex(), 0);

        // Both images are converted to RGB32 so the comparison looks at pixels, not at the format
        // each was loaded in.
        const QImage expected = QImage::fromData(png).convertToFormat(QImage::Format_RGB32);
        ImagePanel *panel = m_window->color_picker()->get_current_image_panel();
        QCOMPARE(panel->image().convertToFormat(QImage::Format_RGB32), expected);

        // The folder was made; each file holds the bytes the device sent.
        const QStringList names = QDir(folder).entryList(QDir::Files);
        QVERIFY(!names.isEmpty());
        for (const QString &name : names) {
            // Each name must be "IMG_" followed by exactly 14 digits and ".png".
            QVERIFY2(QRegularExpression(QStringLiteral("^IMG_\\d{14}\\.png$")).match(name).hasMatch(),
                     qPrintable(name));
            QCOMPARE(test_support::read_file(folder + QLatin1Char('/') + name), png);
        }
        // The open tab points at the saved copy inside the configured folder, not at some other
        // file.
        QCOMPARE(QFileInfo(panel->file_path()).dir().absolutePath(), QDir(folder).absolutePath());
        QVERIFY(names.contains(QFileInfo(panel->file_path()).fileName()));
        // The log names the file, not the folder.
        const QString saved_line =
            QStringLiteral("截图已保存: ") + QFileInfo(panel->file_path()).fileName();
        const QStringList lines = log().split(QLatin1Char('\n'));
        // Lines are only required to end with the saved line, so any prefix the log panel adds
        // before the message is allowed.
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString &line) { return line.endsWith(saved_line); }),
                 qPrintable(log()));
    }

    void screenshot_failures_are_logged()
    {
        start();
        ClosableTabWidget *tabs = m_window->color_picker()->images_tab();
        const int before = tabs->count();
        // The device takes the request and goes away before it answers.
        DeviceClient::Timeouts quick;
        // Short timeouts let the stalled request fail well inside the 20 s wait below.
        quick.screenshot_connect = 1000;
        quick.screenshot_read = 2000;
        get_device_client().set_timeouts(quick);
        // The "stall" fault makes the simulator take the request without answering; destroying it
        // below drops the connection.
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        click_toolbar(QStringLiteral("截图"));
        QTest::qWait(200);
        m_device.reset();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("获取截图失败")), 20000);
        // A failed screenshot must leave the tab count as it was.
        QCOMPARE(tabs->count(), before);

        // Without a device the press only warns.
        get_device_client().disconnect();
        // The client is disconnected by hand just above, so this press hits the "no device" path
        // rather than a timeout.
        click_toolbar(QStringLiteral("截图"));
        QVERIFY(log().contains(QStringLiteral("请先连接设备")));
        QCOMPARE(tabs->count(), before);
    }

    void node_tree_page_from_refresh_to_code()
    {
        // QRV_ADB points the window at the simulator's adb program; cleanup unsets it again.
        qputenv("QRV_ADB", SimulatedDevice::adb_program_path().toLocal8Bit());
        start();
        NodeDebuggerCoordinator *coordinator = m_window->node_debugger();
        // Nothing of the page is built until it is shown.
        QVERIFY(!coordinator->is_built());
        // A real click on the toolbar's "节点树" button both switches to page 1 and builds the page.
        click_toolbar(QStringLiteral("节点树"));
        QCOMPARE(m_window->module_stack()->currentIndex(), 1);
        QVERIFY(coordinator->is_built());
        NodeDebuggerModule *module = coordinator->module();

        // The editor page the code goes into, caret after its first line.
        LuaEditorWidget *page = m_window->left_panel()->new_file();
        page->set_text(QStringLiteral("-- start\n"));
        page->editor()->setCursorPosition(1, 0);

        // The device writes the tree while the tool pauses; on a busy machine it may be late,
        // and a second refresh then finds it.
        QWidget *refresh = module->findChild<QToolBar *>()->widgetForAction(module->refresh_action());
        // Each attempt clicks refresh and waits until the refresh action is enabled again, meaning
        // the fetch ended. It stops as soon as the status reports 7 nodes, with at most three
        // tries.
        for (int attempt = 0; attempt < 3; ++attempt) {
            QTest::mouseClick(refresh, Qt::LeftButton);
            // The status changes synchronously on the click, before any answer from the device.
            QCOMPARE(module->status_label()->text(), QStringLiteral(" 获取中..."));
            QTRY_VERIFY_WITH_TIMEOUT(module->refresh_action()->isEnabled(), 30000);
            if (module->status_label()->text() == QStringLiteral(" 已加载 7 个节点"))
                break;
        }
        QCOMPARE(module->status_label()->text(), QStringLiteral(" 已加载 7 个节点"));
        QCOMPARE(module->nodes().size(), 7);

        // A click over the "确定" button, inside the list, selects the button.
        NodeCanvas *canvas = module->canvas();
        // A scale below 1 means the picture is shrunk to fit. A device point maps to the widget as
        // offset + point × scale; with scale 0.5 and offset (10, 20), device (300, 520) lands on
        // (160, 280).
        QTRY_VERIFY(canvas->display_scale() < 1.0);
        const QPoint over_ok = canvas->picture_offset() +
                               QPoint(int(300 * canvas->display_scale()),
                                      int(520 * canvas->display_scale()));
        QTest::mouseMove(canvas, over_ok);
        QTest::mouseClick(canvas, Qt::LeftButton, {}, over_ok);
        QCOMPARE(canvas->selected_path(), QStringLiteral("0/2/0"));
        QCOMPARE(module->current_node()->text, QStringLiteral("确定"));

        // "点击" taps the node's centre on the device.
        QVERIFY(m_device->reset());
        QTest::mouseClick(button_in(module, QStringLiteral("点击")), Qt::LeftButton);
        // The tap goes to (280, 500), the node's centre, not to the (300, 520) point that was
        // clicked.
        const QJsonArray tapped{QJsonObject{{QStringLiteral("action"), QStringLiteral("tap")},
                                            {QStringLiteral("x"), 280},
                                            {QStringLiteral("y"), 500}}};
        QTRY_COMPARE_WITH_TIMEOUT(m_device->actions(), tapped, 20000);
        // The page says what was done.
        QTRY_COMPARE_WITH_TIMEOUT(module->status_label()->text(), QStringLiteral(" 点击 (280, 500)"),
                                  20000);

        // "生成" then "插入": the line goes in at the caret, a line of its own.
        module->template_box()->setCurrentIndex(0);
        QTest::mouseClick(button_in(module, QStringLiteral("生成")), Qt::LeftButton);
        QCOMPARE(module->code_edit()->toPlainText(), QStringLiteral("node.tap(280, 500)"));
        QTest::mouseClick(button_in(module, QStringLiteral("插入")), Qt::LeftButton);
        // Insert adds its own newline so the code takes a whole line.
        QCOMPARE(page->get_text(), QStringLiteral("-- start\nnode.tap(280, 500)\n"));
        int line = 0, index = 0;
        page->editor()->getCursorPosition(&line, &index);
        QCOMPARE(QPoint(index, line), QPoint(0, 2));

        // With no editor open the code waits on the clipboard.
        page->editor()->setModified(false);
        QVERIFY(m_window->left_panel()->close_current_tab());
        QVERIFY(!m_window->left_panel()->current_editor());
        // The clipboard is emptied first, so the text found afterwards can only have come from the
        // insert.
        QApplication::clipboard()->clear();
        QTest::mouseClick(button_in(module, QStringLiteral("插入")), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("node.tap(280, 500)\n"));
        QVERIFY(log().contains(QStringLiteral("代码已复制到剪贴板")));
    }

    void snapshot_outlives_the_device()
    {
        qputenv("QRV_ADB", SimulatedDevice::adb_program_path().toLocal8Bit());
        // "--name" gives the simulator the device name the snapshot must record.
        start({QStringLiteral("--name"), QStringLiteral("Desk phone")});
        click_toolbar(QStringLiteral("节点树"));
        NodeDebuggerModule *module = m_window->node_debugger()->module();
        // The client knows the device by address only; the page asks the device its name.
        QSignalSpy named(module->link(), &NodeDeviceLink::device_named);
        // On a busy machine the tree or the screenshot may be late; a later refresh has both.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // refresh is called directly here instead of through a toolbar click. The loop tries
            // up to five times until both the 7 nodes and the screenshot have arrived.
            module->refresh();
            QTRY_VERIFY_WITH_TIMEOUT(module->refresh_action()->isEnabled(), 30000);
            if (module->status_label()->text() == QStringLiteral(" 已加载 7 个节点") &&
                module->canvas()->has_screenshot())
                break;
        }
        QVERIFY(module->canvas()->has_screenshot());
        QCOMPARE(module->status_label()->text(), QStringLiteral(" 已加载 7 个节点"));
        // device_named must fire exactly once, within 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(named.count(), 1, 20000);
        const QString path = test_support::temp_root() + QStringLiteral("/snapshots/home.qrvsnap");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // The path chooser is replaced so no file dialog opens: it returns `path` for a save and
        // an empty string otherwise.
        module->set_path_chooser([&](bool save, const QString &) { return save ? path : QString(); });
        QSignalSpy saved(module, &NodeDebuggerModule::snapshot_saved);
        module->save_snapshot_action()->trigger();
        QVERIFY(saved.wait(20000));
        QCOMPARE(saved.first().at(1).toString(), QString());
        QVERIFY(log().contains(QStringLiteral("快照已保存: ") + path));

        // The file holds the device, and the tree exactly as the device wrote it.
        const QByteArray written = test_support::read_file(path);
        const QByteArray device_tree =
            test_support::read_file(m_device->home() + QStringLiteral("/data/local/tmp/node_tree.json"));
        QVERIFY(!device_tree.isEmpty());
        // The tree is checked as raw bytes, so the file must hold the device's JSON unchanged as
        // the last member, not reparsed or reformatted.
        QVERIFY(written.contains(",\"tree\":" + device_tree + "}"));
        const QJsonObject device = QJsonDocument::fromJson(written).object().value("device").toObject();
        QCOMPARE(device.value("name").toString(), QStringLiteral("Desk phone"));
        QCOMPARE(device.value("ip").toString(), m_device->address());
        QCOMPARE(device.value("port").toInt(), int(m_device->http_port()));
        // The id is the one the simulator reports; name, ip and port must match the simulator
        // started above.
        QCOMPARE(device.value("id").toString(), QStringLiteral("SIM-0000-0001"));

        // The device goes; the snapshot opens from the command line, from a second start and by
        // a drop, each time on the node page.
        m_device.reset();
        get_device_client().disconnect();
        // Three entry points are tried in turn: command-line files, files handed over from a
        // second start, and a drop.
        const std::function<void()> ways[] = {
            [&] { m_window->open_command_line_files({path}); },
            [&] { m_window->open_handed_over_files({path}); },
            [&] {
                QMimeData mime;
                mime.setUrls({QUrl::fromLocalFile(path)});
                const QPoint at(m_window->width() / 2, m_window->height() / 2);
                // The drag-enter event is sent before the drop, because a Qt widget only gets a
                // drop after it has accepted the drag entering.
                QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(m_window.get(), &enter);
                QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(m_window.get(), &drop);
            }};
        for (const auto &open : ways) {
            // Each round starts on page 0 with an empty tree, so page 1 and the 7 nodes afterwards
            // can only have come from the snapshot.
            m_window->module_stack()->setCurrentIndex(0);
            module->show_tree(NodeTree());
            // The spy is made before opening, so an emission during open() is not missed.
            QSignalSpy opened(module, &NodeDebuggerModule::snapshot_opened);
            open();
            QVERIFY(opened.wait(20000));
            QCOMPARE(opened.first().at(1).toString(), QString());
            QCOMPARE(m_window->module_stack()->currentIndex(), 1);
            // The status names the snapshot by its base name, "home", from home.qrvsnap.
            QVERIFY2(module->status_label()->text().startsWith(QStringLiteral(" 快照: home (")),
                     qPrintable(module->status_label()->text()));
            QCOMPARE(module->nodes().size(), 7);
            QVERIFY(module->canvas()->has_screenshot());
        }
        QVERIFY(log().contains(QStringLiteral("打开快照: ") + path));
    }

    void node_refresh_with_the_device_gone()
    {
        qputenv("QRV_ADB", SimulatedDevice::adb_program_path().toLocal8Bit());
        start();
        DeviceClient::Timeouts quick;
        // Short call and screenshot timeouts let the stalled refresh fail inside the 30 s wait.
        quick.call = 2000;
        quick.screenshot_connect = 1000;
        quick.screenshot_read = 2000;
        get_device_client().set_timeouts(quick);
        click_toolbar(QStringLiteral("节点树"));
        NodeDebuggerModule *module = m_window->node_debugger()->module();
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        module->refresh();
        QCOMPARE(module->status_label()->text(), QStringLiteral(" 获取中..."));
        QTest::qWait(200);
        m_device.reset();
        // Once the simulator is gone, the stalled fetch must end with a failure status rather than
        // hang.
        QTRY_COMPARE_WITH_TIMEOUT(module->status_label()->text(), QStringLiteral(" 节点树获取失败"),
                                  30000);
        // After the failure, refresh is usable again and no nodes are kept.
        QVERIFY(module->refresh_action()->isEnabled());
        QCOMPARE(module->nodes().size(), 0);
    }
};

QTEST_MAIN(TestDevicePages)
#include "test_device_pages.moc"
