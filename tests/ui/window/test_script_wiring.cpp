// The window against a simulated device: connecting through the devices dialog, running an
// editor page from the script toolbar, the output coming back into the log views in both log
// modes, stop, syntax check, encryption, and a device that goes away in the middle of a run.
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/config.h"
#include "network/script_runner.h"
#include "network/device_client.h"
#include "network/nlog_server.h"
#include "network/syslog_client.h"
#include "ui/main_window.h"
#include "ui/modules/dialogs/devices_dialog.h"
#include "core/script_location.h"
#include "ui/modules/lua_editor/error_line_marker.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/log_text_view.h"
#include "ui/modules/panels/script_toolbar.h"
#include "ui/skin/skin_manager.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/widgets/ip_address_field.h"
#include "ui/window/device_coordinator.h"
#include "ui/window/script_coordinator.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

constexpr int DEVICE_WAIT_MS = 15000;
const QString UNTITLED = QStringLiteral("未命名");

QPushButton *toolbar_button(MainWindow &window, const QString &text)
{
    for (QPushButton *button : window.toolbar()->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// The script toolbar's button whose tooltip or text starts with `label`.
QToolButton *script_button(MainWindow &window, const QString &label)
{
    for (QToolButton *button : window.left_panel()->toolbar()->findChildren<QToolButton *>()) {
        if (button->toolTip().startsWith(label) || button->text() == label)
            return button;
    }
    return nullptr;
}

// Calls step every 50 ms until it answers true, the time runs out or `scope` goes.
void poll(QObject *scope, const std::function<bool()> &step, int remaining_ms)
{
    QTimer::singleShot(50, scope, [scope, step, remaining_ms] {
        if (!step() && remaining_ms > 0)
            poll(scope, step, remaining_ms - 50);
    });
}

bool store_holds(const LogStore &store, const QString &text)
{
    for (qsizetype i = 0; i < store.size(); ++i) {
        if (store.at(i).message.contains(text))
            return true;
    }
    return false;
}

qsizetype store_count(const LogStore &store, const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < store.size(); ++i)
        count += store.at(i).message.count(text);
    return count;
}

// The colour just inside the first character of a line, as the editor paints it now.
QColor line_start_colour(QsciScintilla *editor, int line)
{
    const long position = editor->positionFromLineIndex(line, 0);
    const int x = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
    const int y = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position));
    return editor->viewport()->grab().toImage().pixelColor(x + 1, y + 1);
}

int redness(const QColor &colour)
{
    return colour.red() - (colour.green() + colour.blue()) / 2;
}

} // namespace

class TestScriptWiring : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_messages;

    // A window in that log mode, connected to a fresh simulated device through the devices
    // dialog: the address typed in, "连接" pressed.
    void open_connected(const QString &log_mode)
    {
        config().set_log_mode(log_mode);
        m_device = std::make_unique<SimulatedDevice>();
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        // The dialog's first refresh asks the simulated device alone.
        qputenv("QRV_DISCOVERY_TARGETS", m_device->address().toUtf8());
        show_window();

        QPointer<DevicesDialog> dialog;
        connect(m_window->devices(), &DeviceCoordinator::devices_dialog_opened, this,
                [&dialog](QWidget *opened) { dialog = qobject_cast<DevicesDialog *>(opened); });
        bool gave_up = false;
        const QString address = m_device->address();
        // The timers below end with this function.
        QObject scope;
        poll(
            &scope, [&dialog, address] {
                if (!dialog || dialog->is_busy())
                    return false;
                dialog->address_field()->setText(address);
                dialog->port_field()->setText(QStringLiteral("46952"));
                QTest::mouseClick(dialog->connect_button(), Qt::LeftButton);
                return true;
            },
            DEVICE_WAIT_MS);
        QTimer::singleShot(DEVICE_WAIT_MS * 2, &scope, [&dialog, &gave_up] {
            if (dialog) {
                gave_up = true;
                dialog->reject();
            }
        });
        QTest::mouseClick(toolbar_button(*m_window, QStringLiteral("设备")), Qt::LeftButton);
        QVERIFY(!gave_up);
        // As the window manager would, the window is active again once the dialog is gone.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QVERIFY(get_device_client().is_connected());
        QTRY_VERIFY_WITH_TIMEOUT(get_syslog_client().is_connected(), DEVICE_WAIT_MS);
    }

    // Shortcuts reach only the active window.
    void show_window()
    {
        m_window = std::make_unique<MainWindow>();
        m_messages.clear();
        connect(m_window->main_status_bar(), &QStatusBar::messageChanged, this,
                [this](const QString &message) {
                    if (!message.isEmpty())
                        m_messages << message;
                });
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    LuaEditorWidget *new_page(const QString &text)
    {
        LuaEditorWidget *page = m_window->left_panel()->new_file();
        page->set_text(text);
        return page;
    }

    QString log() const { return m_window->log_panel()->shown_text(); }
    // The last message the status bar showed (a message that timed out still counts).
    QString status() const { return m_messages.isEmpty() ? QString() : m_messages.last(); }

    void wait_until_runner_idle()
    {
        QVERIFY(get_script_runner().wait_for_idle(DEVICE_WAIT_MS));
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        register_device_types();
    }

    void cleanup()
    {
        if (m_window) {
            // Nothing to ask about on closing: the pages count as saved.
            for (LuaEditorWidget *page : m_window->findChildren<LuaEditorWidget *>())
                page->editor()->setModified(false);
            // The close sequence lets go of the stream and the nLog server.
            m_window->close();
            QVERIFY(!get_syslog_client().is_connected());
            QVERIFY(!get_nlog_server().is_running());
        }
        wait_until_runner_idle();
        m_window.reset();
        get_device_client().disconnect();
        m_device.reset();
        qputenv("QRV_DISCOVERY_TARGETS", "");
        config().set_log_mode(QStringLiteral("websocket"));
    }

    void connecting_shows_the_device_in_the_toolbar_and_status_bar()
    {
        open_connected(QStringLiteral("websocket"));
        MainStatusBar *bar = m_window->main_status_bar();
        QVERIFY(bar->is_connected());
        QCOMPARE(bar->connection_label()->text(), QStringLiteral("● ") + m_device->address());
        QVERIFY(m_window->toolbar()->screenshot_button()->isEnabled());
        QVERIFY(log().contains(QStringLiteral("已连接: %1:46952").arg(m_device->address())));
        // The websocket mode starts no nLog server.
        QVERIFY(!get_nlog_server().is_running());
        QVERIFY(log().contains(QStringLiteral("脚本运行器已初始化")));
    }

    void output_comes_back_into_its_views_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("websocket") << QStringLiteral("websocket");
        QTest::newRow("injection") << QStringLiteral("injection");
    }

    void output_comes_back_into_its_views()
    {
        QFETCH(QString, mode);
        open_connected(mode);
        const bool injection = mode == QLatin1String("injection");
        QCOMPARE(get_nlog_server().is_running(), injection);
        if (injection)
            QVERIFY(log().contains(QStringLiteral("日志服务器已启动，端口: %1")
                                       .arg(get_nlog_server().port())));

        new_page(QStringLiteral("print('PRINT_MARK ' .. 6 * 7)\nnLog('NLOG_MARK')\n"));
        QTest::mouseClick(script_button(*m_window, QStringLiteral("运行脚本")), Qt::LeftButton);
        LogPanel *panel = m_window->log_panel();
        QTRY_VERIFY_WITH_TIMEOUT(store_holds(panel->store(LogPanel::MODE_NLOG),
                                             QStringLiteral("NLOG_MARK")),
                                 DEVICE_WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(store_holds(panel->store(LogPanel::MODE_PRINT),
                                             QStringLiteral("PRINT_MARK 42")),
                                 DEVICE_WAIT_MS);
        QVERIFY(!store_holds(panel->store(LogPanel::MODE_NLOG), QStringLiteral("PRINT_MARK")));
        QVERIFY(!store_holds(panel->store(LogPanel::MODE_PRINT), QStringLiteral("NLOG_MARK")));
        const QString chunk =
            m_device->state().value(QStringLiteral("last_chunk")).toString();
        // Only the injection mode sends the headers that post to the nLog server.
        QCOMPARE(chunk.contains(QString::number(get_nlog_server().port())) &&
                     get_nlog_server().is_running(),
                 injection);
        // The start was answered: the status bar follows the run until the device says it
        // ended; the start itself logs nothing.
        QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(QStringLiteral("脚本完成: %1 (").arg(UNTITLED)),
                                 DEVICE_WAIT_MS);
        QVERIFY(status().endsWith(QStringLiteral(" 秒)")));
        QVERIFY(m_messages.contains(QStringLiteral("运行中: %1 (0 秒)").arg(UNTITLED)));
        QVERIFY(!log().contains(QStringLiteral("脚本失败")));
        QVERIFY2(!log().contains(QStringLiteral("脚本完成: %1 - ").arg(UNTITLED)), qPrintable(log()));
        // The nLog call puts back what was printed before it without printing it again.
        QVERIFY(m_device->wait_until_idle(DEVICE_WAIT_MS));
        QTest::qWait(200);
        QCOMPARE(store_count(panel->store(LogPanel::MODE_PRINT), QStringLiteral("PRINT_MARK 42")),
                 1);
    }

    void stop_ends_a_running_script()
    {
        open_connected(QStringLiteral("websocket"));
        LuaEditorWidget *page = new_page(QStringLiteral("while true do sys.msleep(20) end"));
        // The run shortcut, typed in the editor, takes the current page like the toolbar.
        page->editor()->setFocus();
        QTest::keySequence(page->editor(), QKeySequence(Qt::Key_F5));
        QTRY_VERIFY2_WITH_TIMEOUT(m_device->state().value(QStringLiteral("running")).toBool(),
                                  qPrintable(log()), DEVICE_WAIT_MS);
        wait_until_runner_idle();
        QTest::mouseClick(script_button(*m_window, QStringLiteral("停止脚本")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("脚本完成: %1 - 脚本已停止")
                                                    .arg(QStringLiteral("script"))) ||
                                     log().contains(QStringLiteral("脚本完成: %1 - 脚本已停止")
                                                        .arg(UNTITLED)),
                                 DEVICE_WAIT_MS);
        QVERIFY(m_device->wait_until_idle(DEVICE_WAIT_MS));
        QCOMPARE(status(), QStringLiteral("就绪"));
    }

    // The device reports the run's error: the status bar and the log say where, the view with
    // the error comes up, and a click on the place opens it in the editor with the line marked.
    void an_error_of_the_run_leads_to_its_line()
    {
        open_connected(QStringLiteral("websocket"));
        LuaEditorWidget *page = new_page(
            QStringLiteral("sys.msleep(1200)\nlocal missing = nil\nmissing()\nprint('never')\n"));
        QTest::mouseClick(script_button(*m_window, QStringLiteral("运行脚本")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("脚本出错: %1:3").arg(UNTITLED),
                                  DEVICE_WAIT_MS);
        QVERIFY(log().contains(QStringLiteral("脚本出错: %1:3").arg(UNTITLED)));
        LogPanel *panel = m_window->log_panel();
        // The error came in the hidden syslog view, which the run's first error brought up.
        QCOMPARE(panel->current_mode(), int(LogPanel::MODE_SYSLOG));

        // Elsewhere in the editor first, then the click on the error's place.
        page->editor()->setCursorPosition(0, 0);
        const LogStore &store = panel->store(LogPanel::MODE_SYSLOG);
        QString error_line;
        for (qsizetype i = 0; i < store.size(); ++i) {
            if (store.at(i).message.contains(QStringLiteral("QRVColorPicker-Temp.lua:3:")))
                error_line = store.at(i).message;
        }
        QVERIFY2(!error_line.isEmpty(), qPrintable(log()));
        QVERIFY(m_window->scripts()->open_error_place(
            find_script_location(error_line)->file, find_script_location(error_line)->line));
        int line = -1;
        int column = -1;
        page->editor()->getCursorPosition(&line, &column);
        QCOMPARE(line, 2);
        ErrorLineMarker *marker = ErrorLineMarker::of(page->editor());
        QCOMPARE(marker->marked_line(), 2);
        // The mark shows on the line the caret now sits on.
        const QColor marked = line_start_colour(page->editor(), 2);
        marker->clear();
        QVERIFY2(redness(marked) > redness(line_start_colour(page->editor(), 2)) + 10,
                 qPrintable(marked.name()));
        marker->mark(2);
        // An edit elsewhere moves the mark with its line; an edit of the line takes it away.
        page->editor()->insertAt(QStringLiteral("-- top\n"), 0, 0);
        QCOMPARE(marker->marked_line(), 3);
        page->editor()->insertAt(QStringLiteral("x"), 3, 0);
        QCOMPARE(marker->marked_line(), -1);

        // The next run takes a mark away too.
        QVERIFY(m_window->scripts()->open_error_place(QStringLiteral("QRVColorPicker-Temp.lua"), 1));
        QCOMPARE(marker->marked_line(), 0);
        page->set_text(QStringLiteral("print('again')\n"));
        QTest::mouseClick(script_button(*m_window, QStringLiteral("运行脚本")), Qt::LeftButton);
        QCOMPARE(marker->marked_line(), -1);
        QTRY_VERIFY_WITH_TIMEOUT(status().startsWith(QStringLiteral("脚本完成: ")), DEVICE_WAIT_MS);
    }

    void stopping_without_a_device_says_so()
    {
        show_window();
        QSignalSpy output(&get_script_runner(), &ScriptRunner::script_output);
        QTest::keySequence(m_window.get(), QKeySequence(Qt::SHIFT | Qt::Key_F5));
        QTRY_VERIFY(log().contains(QStringLiteral("未连接设备")));
        QCOMPARE(output.size(), 0);
    }

    void a_refused_stop_is_a_warning()
    {
        open_connected(QStringLiteral("websocket"));
        QVERIFY(m_device->set_fault(QStringLiteral("status"), 0, 500));
        QTest::mouseClick(script_button(*m_window, QStringLiteral("停止脚本")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("停止失败: HTTP 500")), DEVICE_WAIT_MS);
        LogTextView *view = m_window->log_panel()->text_view();
        const QTextCursor found = view->document()->find(QStringLiteral("停止失败"));
        QVERIFY(!found.isNull());
        view->setTextCursor(found);
        view->ensureCursorVisible();
        view->viewport()->repaint();
        QColor colour;
        for (const QTextLayout::FormatRange &range : view->colours_at(found.position())) {
            const int offset = found.position() - found.block().position();
            if (offset >= range.start && offset < range.start + range.length)
                colour = range.format.foreground().color();
        }
        QCOMPARE(colour, get_qcolor(QStringLiteral("log_warn")));
        QVERIFY(m_device->reset());
    }

    void syntax_check_reports_in_the_log_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("valid") << QStringLiteral("local a = 1\nprint(a)\n")
                               << QStringLiteral("✓ 语法正确");
        QTest::newRow("invalid") << QStringLiteral("if then\n") << QStringLiteral("✗ ");
    }

    // The check is local: no device needed.
    void syntax_check_reports_in_the_log()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        show_window();
        new_page(text);
        QTest::mouseClick(script_button(*m_window, QStringLiteral("语法检查")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(expected), DEVICE_WAIT_MS);
        QCOMPARE(log().contains(QStringLiteral("✓ ")), expected.startsWith(QStringLiteral("✓")));
    }

    void runs_without_a_page_or_text_only_warn()
    {
        show_window();
        QSignalSpy started(&get_script_runner(), &ScriptRunner::script_started);
        QTest::keySequence(m_window.get(), QKeySequence(Qt::Key_F5));
        QTRY_VERIFY(log().contains(QStringLiteral("没有打开的脚本")));
        new_page(QString());
        QTest::mouseClick(script_button(*m_window, QStringLiteral("运行脚本")), Qt::LeftButton);
        QTRY_VERIFY(log().contains(QStringLiteral("脚本内容为空")));
        QCOMPARE(started.size(), 0);
    }

    void encryption_writes_what_the_device_answered()
    {
        open_connected(QStringLiteral("websocket"));
        QTemporaryDir dir;
        const QString script = QStringLiteral("-- 加密\nprint('secret')\n");
        new_page(script);
        QString proposed;
        const QString chosen = dir.filePath(QStringLiteral("a"));
        m_window->scripts()->set_save_path_chooser([&](QWidget *, const QString &offer) {
            proposed = offer;
            return chosen;
        });
        QSignalSpy finished(m_window->scripts(), &ScriptCoordinator::encryption_finished);
        QTest::mouseClick(script_button(*m_window, QStringLiteral("加密")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, DEVICE_WAIT_MS);
        // An untitled page proposes no name; the chosen one gets the ".vyk" ending.
        QVERIFY(proposed.isEmpty());
        QCOMPARE(finished.first().value(0).toBool(), true);
        const QString written = chosen + QStringLiteral(".vyk");
        QCOMPARE(finished.first().value(1).toString(), written);
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes != script.toUtf8());
        QCOMPARE(SimulatedDevice::unscramble(bytes), script.toUtf8());
        QVERIFY(log().contains(QStringLiteral("✓ 加密成功！文件保存到: ") + written));
    }

    void a_device_gone_mid_run_leaves_a_true_window()
    {
        open_connected(QStringLiteral("websocket"));
        new_page(QStringLiteral("print('never')"));
        // The device takes the run request and answers nothing; then it is gone.
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        QTest::mouseClick(script_button(*m_window, QStringLiteral("运行脚本")), Qt::LeftButton);
        QTRY_COMPARE(status(), QStringLiteral("运行中: ") + UNTITLED);
        m_device.reset();

        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("就绪"), DEVICE_WAIT_MS * 2);
        QVERIFY(log().contains(QStringLiteral("脚本失败: ") + UNTITLED));
        MainStatusBar *bar = m_window->main_status_bar();
        QTRY_VERIFY_WITH_TIMEOUT(!bar->is_connected(), DEVICE_WAIT_MS);
        QCOMPARE(bar->connection_label()->text(), QStringLiteral("● 未连接"));
        // "就绪" goes after a while and leaves the connection in sight.
        QTRY_VERIFY_WITH_TIMEOUT(bar->connection_label()->isVisible(), 5000);
        QVERIFY(!get_device_client().is_connected());
        QVERIFY(log().contains(QStringLiteral("设备连接已断开")));
        // A new run is refused at once instead of waiting on the lost device.
        QTest::mouseClick(script_button(*m_window, QStringLiteral("运行脚本")), Qt::LeftButton);
        QTRY_VERIFY(log().contains(QStringLiteral("脚本失败: %1 - 未连接到设备").arg(UNTITLED)));
    }
};

QTEST_MAIN(TestScriptWiring)
#include "test_script_wiring.moc"
