// The node debugger beyond its first page: snapshots, the tree search, selectors, the pointer's
// coordinates and refreshing after actions.
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/app_log.h"
#include "core/config.h"
#include "core/node_tree/node_snapshot.h"
#include "network/device_client.h"
#include "network/node_device_link.h"
#include "node_debugger_fixture.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_debugger_module.h"
#include "ui/modules/node_debugger/node_search_bar.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

#include <memory>

using node_fixture::button;
using node_fixture::item_with_path;
using node_fixture::on_canvas;
using node_fixture::SCREEN;
using node_fixture::shown_page;
using node_fixture::tree_of;

namespace {

const QRgb PATCH = 0x12ab34;

// The screen, black but for a patch at (100, 500)–(199, 599).
QImage patched_screen()
{
    // The temporary QPainter is destroyed at the end of this statement, which ends its painting
    // before the image is returned.
    QImage image = node_fixture::black_screen();
    QPainter(&image).fillRect(QRect(100, 500, 100, 100), QColor::fromRgb(PATCH));
    return image;
}

// The device fields and the taking time set here are what the status label and the file name
// proposed on save are later checked against.
NodeSnapshot screen_snapshot()
{
    NodeSnapshot snapshot;
    snapshot.device_name = QStringLiteral("Desk phone");
    snapshot.device_ip = QStringLiteral("127.0.0.2");
    snapshot.device_port = 46952;
    snapshot.device_id = QStringLiteral("SIM-1");
    snapshot.taken = QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7));
    // Encoded once: the tests open it many times.
    static const QByteArray png = test_support::png_bytes(patched_screen());
    snapshot.screenshot_png = png;
    // From this tree the page reports 8 nodes in nodes(), and a click at (280, 500) chooses the
    // node whose text is "确定".
    snapshot.tree_json = SCREEN;
    return snapshot;
}

// Gives back the written file's path, or an empty string when the write fails, so a failed write
// reaches open() as an empty path.
QString write_snapshot(const QString &name, const QByteArray &bytes)
{
    const QString path = test_support::temp_root() + QStringLiteral("/snaps/") + name;
    return test_support::write_file(path, bytes) ? path : QString();
}

// A pointer move straight to the widget, at exactly that point (the test screen's cursor is
// clamped to a screen smaller than the page).
void hover(QWidget *widget, QPoint at)
{
    // The global position comes from mapToGlobal, so local and global points agree. sendEvent
    // delivers the event before it returns, so the status label can be checked right after a
    // hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Walks every item in tree order. An item counts only if it is not hidden and every ancestor is
// both unhidden and expanded, so a collapsed fold also drops its descendants. The path is read
// from column 0's UserRole data.
QStringList visible_paths(QTreeWidget *tree)
{
    QStringList paths;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        bool shown = !(*it)->isHidden();
        // The walk up stops at the first ancestor that hides the item.
        for (QTreeWidgetItem *p = (*it)->parent(); p && shown; p = p->parent())
            shown = !p->isHidden() && p->isExpanded();
        if (shown)
            paths << (*it)->data(0, Qt::UserRole).toString();
    }
    return paths;
}

} // namespace

// Each test builds a fresh page through make_page. The device client and the auto-refresh setting
// are shared between tests, so cleanup puts them back after every test.
class TestNodeInspector : public QObject
{
    Q_OBJECT

    std::unique_ptr<NodeDebuggerModule> m_module;
    // Collects every log line through the handler installed in initTestCase. init clears it, so
    // each test sees only its own lines.
    QStringList m_log;

    NodeCanvas *canvas() { return m_module->canvas(); }

    void make_page()
    {
        m_module = shown_page();
        QVERIFY(m_module);
    }

    // Opens a snapshot file through the page and waits for its answer.
    QString open(const QString &path)
    {
        // The second argument of snapshot_opened is the error text, and an empty one means the
        // snapshot opened. "<no answer>" is not empty, so a check for success fails on a timeout
        // too.
        QSignalSpy opened(m_module.get(), &NodeDebuggerModule::snapshot_opened);
        m_module->open_snapshot(path);
        if (!opened.wait(20000))
            return QStringLiteral("<no answer>");
        return opened.first().at(1).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Every log line is kept as text and the level is dropped, so the tests match lines by
        // their start.
        set_app_log_handler([this](LogLevel, const QString &text) { m_log << text; });
    }

    void init() { m_log.clear(); }

    // Resets what the refresh test changes: it connects the client, shortens its timeouts and
    // stores auto refresh as on in the config.
    void cleanup()
    {
        m_module.reset();
        get_device_client().disconnect();
        get_device_client().set_timeouts(DeviceClient::Timeouts());
        config().set_node_auto_refresh(false);
    }

    void snapshot_opens_without_a_device()
    {
        make_page();
        // Saving needs something shown: it is disabled on an empty page and enabled once the
        // snapshot is open.
        QVERIFY(!m_module->save_snapshot_action()->isEnabled());
        const QString path = write_snapshot(QStringLiteral("登录页.qrvsnap"),
                                            node_snapshot::encode(screen_snapshot()));
        QCOMPARE(open(path), QString());
        QVERIFY(m_module->showing_snapshot());
        // The label names the file by its base name, without ".qrvsnap", and adds the snapshot's
        // own time.
        QCOMPARE(m_module->status_label()->text(), QStringLiteral(" 快照: 登录页 (2024-05-01 09:08:07)"));
        QVERIFY(m_log.contains(QStringLiteral("打开快照: ") + path));
        QCOMPARE(m_module->nodes().size(), 8);
        QCOMPARE(canvas()->screenshot().size(), QSize(1080, 2340));
        QVERIFY(m_module->save_snapshot_action()->isEnabled());

        // Hit test, properties and code work as after a refresh.
        QTest::mouseMove(canvas(), on_canvas(280, 500));
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, on_canvas(280, 500));
        // The click picks the same node a click on a refreshed page would, showing that the hit
        // test works from the snapshot's tree.
        QCOMPARE(m_module->current_node()->text, QStringLiteral("确定"));
        m_module->template_box()->setCurrentIndex(1);
        QTest::mouseClick(button(m_module.get(), QStringLiteral("生成")), Qt::LeftButton);
        QCOMPARE(m_module->code_edit()->toPlainText(),
                 QStringLiteral(R"(node.app():text("确定"):tryClick())"));

        // Actions say why they do nothing, and the snapshot's status comes back after a while.
        QSignalSpy done(m_module->link(), &NodeDeviceLink::action_done);
        for (const char *text : {"点击", "返回"}) {
            QTest::mouseClick(button(m_module.get(), QString::fromUtf8(text)), Qt::LeftButton);
            QCOMPARE(m_module->status_label()->text(), QStringLiteral("快照中不可操作"));
        }
        // The refusal message only lasts a while; within 6 s the label goes back to the snapshot's
        // status.
        QTRY_COMPARE_WITH_TIMEOUT(m_module->status_label()->text(),
                                  QStringLiteral(" 快照: 登录页 (2024-05-01 09:08:07)"), 6000);
        QCOMPARE(done.count(), 0);
    }

    void saved_snapshot_reopens_the_same()
    {
        make_page();
        const NodeSnapshot original = screen_snapshot();
        QCOMPARE(open(write_snapshot(QStringLiteral("a.qrvsnap"), node_snapshot::encode(original))),
                 QString());

        // The dialog offers the device's name and the time; ".qrvsnap" is added when missing.
        QString offered;
        const QString chosen = test_support::temp_root() + QStringLiteral("/snaps/again");
        // The chooser records the proposed name only for the save call. It answers with a name
        // that has no extension, so the saved path must have ".qrvsnap" added.
        m_module->set_path_chooser([&](bool save, const QString &proposed) {
            offered = save ? proposed : QString();
            return chosen;
        });
        QSignalSpy saved(m_module.get(), &NodeDebuggerModule::snapshot_saved);
        m_module->save_snapshot_action()->trigger();
        QVERIFY(saved.wait(20000));
        QCOMPARE(saved.first().at(1).toString(), QString());
        // The proposed name is the device name followed by the taking time as yyyyMMdd_hhmmss.
        QVERIFY2(offered.endsWith(QStringLiteral("/Desk phone_20240501_090807.qrvsnap")),
                 qPrintable(offered));
        QCOMPARE(saved.first().at(0).toString(), chosen + QStringLiteral(".qrvsnap"));

        node_snapshot::Decoded decoded;
        QString error;
        QVERIFY2(node_snapshot::read_file(chosen + QStringLiteral(".qrvsnap"), &decoded, &error),
                 qPrintable(error));
        QCOMPARE(decoded.snapshot.screenshot_png, original.screenshot_png);
        QCOMPARE(decoded.snapshot.device_name, original.device_name);
        QCOMPARE(decoded.snapshot.device_id, original.device_id);
        QCOMPARE(decoded.snapshot.taken, original.taken);
        // The trees are compared as parsed JSON, so formatting and key order in tree_json do not
        // matter.
        QCOMPARE(QJsonDocument(decoded.snapshot.tree_object),
                 QJsonDocument::fromJson(original.tree_json));
        // A save also stores its folder in the config as the snapshot folder.
        QCOMPARE(config().node_snapshot_folder(), test_support::temp_root() + QStringLiteral("/snaps"));

        // "📂 打开快照" opens what the dialog names.
        m_module->set_path_chooser([&](bool save, const QString &) {
            return save ? QString() : chosen + QStringLiteral(".qrvsnap");
        });
        QSignalSpy opened(m_module.get(), &NodeDebuggerModule::snapshot_opened);
        m_module->open_snapshot_action()->trigger();
        QVERIFY(opened.wait(20000));
        // The status now names the reopened file, "again", and still shows the stored time.
        QCOMPARE(m_module->status_label()->text(),
                 QStringLiteral(" 快照: again (2024-05-01 09:08:07)"));
    }

    void bad_snapshots_open_nothing_data()
    {
        // Each row holds the file's bytes and the leading part of the status message expected when
        // it fails to open.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = node_snapshot::encode(screen_snapshot());
        // Parses a good encoded snapshot as a JSON object, overwrites one top-level key and
        // serialises it again, so each row differs from a good file in one field only.
        auto with = [](const char *key, const QJsonValue &value) {
            QJsonObject object =
                QJsonDocument::fromJson(node_snapshot::encode(screen_snapshot())).object();
            object.insert(QLatin1String(key), value);
            return QJsonDocument(object).toJson();
        };
        // A PNG header that claims 100,000 pixels square, and a PNG cut after its header.
        QByteArray huge = test_support::png_bytes(QImage(1, 1, QImage::Format_RGB32));
        // In a PNG the 8-byte signature comes first, then the IHDR chunk's 4-byte length and
        // 4-byte type, so the width starts at byte 16 and the height at byte 20, both big-endian.
        qToBigEndian<quint32>(100000, huge.data() + 16);
        qToBigEndian<quint32>(100000, huge.data() + 20);
        // Sixty bytes keep the signature and header but cut off the image data.
        const QByteArray cut = test_support::png_bytes(patched_screen()).left(60);
        // 5000 opening brackets nest deeper than the reader allows, and the expected reason is
        // that nesting, not bad JSON.
        QByteArray deep(5000, '[');
        QTest::newRow("not JSON") << QByteArray("hello") << " 快照打开失败: 不是 JSON";
        QTest::newRow("nested too deep") << deep << " 快照打开失败: JSON 嵌套过深";
        QTest::newRow("wrong format") << with("format", "other") << " 快照打开失败: 不是节点快照";
        QTest::newRow("wrong version") << with("version", 3) << " 快照打开失败: 不支持的快照版本: 3";
        QTest::newRow("not an image")
            << with("screenshot_png_base64", QString::fromLatin1(QByteArray("text").toBase64()))
            << " 快照打开失败: 截图无法解码";
        QTest::newRow("a forged size")
            << with("screenshot_png_base64", QString::fromLatin1(huge.toBase64()))
            << " 快照打开失败: 截图无法解码";
        QTest::newRow("a cut image")
            << with("screenshot_png_base64", QString::fromLatin1(cut.toBase64()))
            << " 快照打开失败: 截图无法解码";
        // A root with NodeTree::MAX_NODES empty children holds, counting the root, more than
        // MAX_NODES nodes.
        QJsonArray many;
        for (int i = 0; i < NodeTree::MAX_NODES; ++i)
            many.append(QJsonObject());
        QTest::newRow("too many nodes") << with("tree", QJsonObject{{"children", many}})
                                        << " 快照打开失败: 节点树: 节点超过 100000 个";
        Q_UNUSED(good);
    }

    void bad_snapshots_open_nothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // A good snapshot is opened and a node chosen first, so the test can show that a failed
        // open leaves both in place.
        make_page();
        QCOMPARE(open(write_snapshot(QStringLiteral("good.qrvsnap"),
                                     node_snapshot::encode(screen_snapshot()))),
                 QString());
        m_module->select_path(QStringLiteral("0/2/0"));
        const QString path = write_snapshot(QStringLiteral("bad.qrvsnap"), bytes);
        // Any non-empty answer passes here, whether an error text or "<no answer>". The status
        // check below pins down the reason.
        QVERIFY(!open(path).isEmpty());
        QVERIFY2(m_module->status_label()->text().startsWith(reason),
                 qPrintable(m_module->status_label()->text()));
        QVERIFY(m_log.last().startsWith(QStringLiteral("打开快照失败: ") + path));
        // What was shown stays, chosen node and all.
        QCOMPARE(m_module->nodes().size(), 8);
        QCOMPARE(m_module->current_node()->text, QStringLiteral("确定"));
        QCOMPARE(canvas()->screenshot().size(), QSize(1080, 2340));
    }

    void search_filters_and_walks()
    {
        make_page();
        // The page is filled directly, with no snapshot file or device.
        m_module->show_screenshot(patched_screen());
        m_module->show_tree(tree_of(SCREEN));
        NodeSearchBar *search = m_module->search_bar();
        QTreeWidget *tree = m_module->tree();
        const QStringList everything = visible_paths(tree);
        QCOMPARE(everything.size(), 7);

        // Ctrl+F in the tree goes to the search.
        m_module->activateWindow();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(search->field()->hasFocus());

        // The query is typed in capitals and still matches two nodes, and the ancestors 0 and 0/2
        // stay visible as the path down to the matches.
        QTest::keyClicks(search->field(), QStringLiteral("BUTTON"));
        QCOMPARE(search->count_label()->text(), QStringLiteral("2 个匹配"));
        QCOMPARE(visible_paths(tree), (QStringList{"0", "0/2", "0/2/0", "0/2/1"}));

        // Return walks forward, round the end; Shift+Return back.
        const QStringList walk[] = {{"0/2/0", "1/2"}, {"0/2/1", "2/2"}, {"0/2/0", "1/2"}};
        for (const QStringList &step : walk) {
            QTest::keyClick(search->field(), Qt::Key_Return);
            QCOMPARE(canvas()->selected_path(), step.at(0));
            QCOMPARE(m_module->current_node()->path, step.at(0));
            QCOMPARE(search->count_label()->text(), step.at(1));
        }
        // From the first match, 0/2/0, Shift+Return wraps back to the last one, 0/2/1.
        QTest::keyClick(search->field(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(canvas()->selected_path(), QStringLiteral("0/2/1"));
        // Focus stays in the field, so further Return presses keep walking the matches.
        QVERIFY(search->field()->hasFocus());

        // A match deep in a fold is unfolded down to.
        search->field()->setText(QStringLiteral("deeper"));
        QCOMPARE(visible_paths(tree), (QStringList{"0", "0/2", "0/2/0", "0/2/0/0", "0/2/0/0/0"}));
        search->field()->setText(QStringLiteral("nothing like it"));
        QCOMPARE(search->count_label()->text(), QStringLiteral("无匹配"));
        QCOMPARE(visible_paths(tree), QStringList());

        // Escape gives the tree back as it was, with the chosen node in view.
        QTest::keyClick(search->field(), Qt::Key_Escape);
        QCOMPARE(search->field()->text(), QString());
        QCOMPARE(search->count_label()->text(), QString());
        QCOMPARE(visible_paths(tree), everything);
        QCOMPARE(m_module->current_node()->path, QStringLiteral("0/2/1"));

        // A new tree is searched with the query still typed.
        search->field()->setText(QStringLiteral("设置"));
        m_module->show_tree(tree_of(SCREEN));
        QCOMPARE(search->count_label()->text(), QStringLiteral("1 个匹配"));
        QCOMPARE(visible_paths(tree), (QStringList{"0", "0/0"}));
    }

    void pointer_shows_coordinates_and_colour()
    {
        make_page();
        m_module->show_screenshot(patched_screen());
        m_module->show_tree(tree_of(SCREEN));
        // This is the status text the label must return to when the pointer leaves the picture.
        const QString status = m_module->status_label()->text();
        hover(canvas(), on_canvas(150, 550));
        // The label gives image coordinates and the pixel's colour as six-digit hex RGB. The point
        // (150, 550) lies inside the patch, so it shows PATCH.
        QCOMPARE(m_module->status_label()->text(), QStringLiteral(" 坐标 (150, 550)  颜色 0x12ab34"));
        // The last pixel is still on the picture.
        hover(canvas(), on_canvas(1078, 2338));
        QCOMPARE(m_module->status_label()->text(), QStringLiteral(" 坐标 (1078, 2338)  颜色 0x000000"));
        // Off the picture, one column past its right edge or in the margin, the status is back.
        hover(canvas(), QPoint(10 + 540, 300));
        QCOMPARE(m_module->status_label()->text(), status);
        // Moving onto the picture first makes the label show coordinates, so the move into the
        // margin must actively restore the status.
        hover(canvas(), on_canvas(150, 550));
        hover(canvas(), QPoint(3, 3));
        QCOMPARE(m_module->status_label()->text(), status);

        // Ctrl+click copies the point and chooses nothing.
        m_module->select_path(QStringLiteral("0/0"));
        hover(canvas(), on_canvas(280, 500));
        QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ControlModifier, on_canvas(280, 500));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("280, 500"));
        QCOMPARE(canvas()->selected_path(), QStringLiteral("0/0"));
        // The clipboard is emptied so the margin click can be shown to copy nothing.
        QApplication::clipboard()->clear();
        QTest::mouseClick(canvas(), Qt::LeftButton, Qt::ControlModifier, QPoint(3, 3));
        QCOMPARE(QApplication::clipboard()->text(), QString());
    }

    void selector_is_copied_and_generated()
    {
        make_page();
        m_module->show_tree(tree_of(SCREEN));
        QPushButton *copy = m_module->selector_button();
        // With no node chosen there is nothing to copy, so the button starts disabled.
        QCOMPARE(copy->text(), QStringLiteral("复制选择器"));
        QVERIFY(!copy->isEnabled());
        // Each case pairs a path with the selector expected both on the clipboard and from the
        // "选择器" template. The cases cover nodes picked by text, by desc and by type.
        const std::pair<const char *, QString> cases[] = {
            {"0/2/0", QStringLiteral(R"(node.app():text("确定"))")},
            {"0/1", QStringLiteral(R"(node.app():desc("搜索"))")},
            {"0/2", QStringLiteral(R"(node.app():type("android.widget.ListView"))")},
            {"0/2/0/0", QStringLiteral(R"(node.app():text("deep"))")}};
        for (const auto &[path, selector] : cases) {
            m_module->select_path(QString::fromLatin1(path));
            QVERIFY(copy->isEnabled());
            QTest::mouseClick(copy, Qt::LeftButton);
            QCOMPARE(QApplication::clipboard()->text(), selector);
            m_module->template_box()->setCurrentText(QStringLiteral("选择器"));
            QTest::mouseClick(button(m_module.get(), QStringLiteral("生成")), Qt::LeftButton);
            QCOMPARE(m_module->code_edit()->toPlainText(), selector);
        }
    }

    void refresh_follows_actions_when_asked()
    {
        // QRV_ADB points the program at the simulator's adb; it is unset at the end of the test.
        qputenv("QRV_ADB", SimulatedDevice::adb_program_path().toLocal8Bit());
        SimulatedDevice device;
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        QVERIFY(get_device_client().connect_to(device.address(), device.http_port()));
        // A busy machine may make the screenshot late; the refreshes are counted, not their
        // screenshots, so they need not wait for it long.
        DeviceClient::Timeouts quick;
        quick.screenshot_connect = 1000;
        quick.screenshot_read = 2000;
        get_device_client().set_timeouts(quick);
        make_page();
        QCheckBox *box = m_module->auto_refresh_box();
        QCOMPARE(box->text(), QStringLiteral("操作后自动刷新"));
        QVERIFY(!box->isChecked());
        QSignalSpy refreshed(m_module->link(), &NodeDeviceLink::refresh_finished);
        QSignalSpy done(m_module->link(), &NodeDeviceLink::action_done);

        // Off: an action is only an action.
        QTest::mouseClick(button(m_module.get(), QStringLiteral("返回")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
        QVERIFY(!m_module->link()->is_refreshing());

        // On: stored, and every action the device reports done is followed by one refresh. The
        // actions go one after the other: the simulator refuses a spawn while the tree script of
        // a refresh still runs, and a refused action rightly brings no refresh.
        box->click();
        QVERIFY(config().node_auto_refresh());
        // Counts the refreshes expected so far. action_done already counted the earlier "返回", so
        // after the first action here it should be 2, after the second 3.
        int expected = 0;
        for (const char *name : {"主页", "最近"}) {
            // A new action waits until no script runs on the device, because the simulator refuses
            // a spawn during a refresh.
            QTRY_VERIFY_WITH_TIMEOUT(!get_device_client().is_script_running(), 30000);
            QTest::mouseClick(button(m_module.get(), QString::fromUtf8(name)), Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), expected + 2, 20000);
            // The second argument of action_done tells whether the device reported the action as
            // successful.
            QVERIFY2(done.last().at(1).toBool(), name);
            ++expected;
            QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), expected, 90000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_module->link()->is_refreshing(), 30000);
        }
        // The short wait lets any extra refresh start, so the count of exactly 2 shows one refresh
        // per action.
        QTest::qWait(300);
        QCOMPARE(refreshed.count(), 2);
        qunsetenv("QRV_ADB");
    }
};

QTEST_MAIN(TestNodeInspector)
#include "test_node_inspector.moc"
