/*
 * Tests how node_bridge reads the node tree through an external bridge program and how
 * NodeDeviceLink turns reads, replies and device answers into results and status texts. The
 * program comes from QRV_ADB, and FAKE_BRIDGE picks how the fake program behaves. Table tests
 * build Read values by hand and pass them to NodeDeviceLink::evaluate or name_in without any
 * process. The other tests start a SimulatedDevice, connect the shared device client and drive a
 * link. cleanup disconnects the client, restores the default timeouts, drops the device and unsets
 * both variables, so each test starts with the program "adb".
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/node_tree/node_code.h"
#include "network/device_client.h"
#include "network/node_bridge.h"
#include "network/node_device_link.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// Lets a Read be a QTest data column in outcome_texts_data.
Q_DECLARE_METATYPE(node_bridge::Read)

namespace {

// The program that the build names in QRV_FAKE_BRIDGE; the tests run it in place of adb and choose
// its behaviour through the mode.
const QString FAKE_BRIDGE = QStringLiteral(QRV_FAKE_BRIDGE);

// An empty mode still sets FAKE_BRIDGE, to an empty value; only cleanup unsets the two variables.
void use_bridge(const QString &program, const QByteArray &mode = {})
{
    qputenv("QRV_ADB", program.toLocal8Bit());
    qputenv("FAKE_BRIDGE", mode);
}

// Stands for a bridge run that ended with the given exit code and output, so evaluate can be
// checked without starting a program.
node_bridge::Read finished(int exit_code, const QByteArray &output)
{
    node_bridge::Read read;
    read.finished = true;
    read.exit_code = exit_code;
    read.output = output;
    return read;
}

// Only error is set, so every other field keeps Read's default, as for a run that never ended.
node_bridge::Read unfinished(const QString &error)
{
    node_bridge::Read read;
    read.error = error;
    return read;
}

// Holds the refresh_finished arguments the tests compare, with the tree reduced to its node count.
struct Outcome
{
    bool loaded = false;
    QString status;
    int nodes = 0;
};

// Refreshes through the link and waits for the end, however it ends.
Outcome refresh_once(NodeDeviceLink &link)
{
    // The spy exists before refresh() is called, so the signal is caught whenever it comes.
    QSignalSpy finished(&link, &NodeDeviceLink::refresh_finished);
    // A refresh can be refused, for example while another is running; the marker texts cannot be
    // mistaken for real status texts.
    if (!link.refresh())
        return {false, QStringLiteral("<not started>"), 0};
    if (!finished.wait(60000))
        return {false, QStringLiteral("<no answer>"), 0};
    // Argument 0 is whether the tree loaded, 1 is the status text and 2 is the tree.
    const QList<QVariant> args = finished.takeFirst();
    return {args.at(0).toBool(), args.at(1).toString(), args.at(2).value<NodeTree>().size()};
}

} // namespace

// Needed for value<NodeTree>() on the spied arguments.
Q_DECLARE_METATYPE(NodeTree)

class TestNodeBridge : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;

    // Connects the shared device client to the simulator's address and HTTP port, which the
    // refresh and action tests need before they use a link.
    void start_device(const QStringList &arguments = {})
    {
        m_device = std::make_unique<SimulatedDevice>(arguments);
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        QVERIFY(get_device_client().connect_to(m_device->address(), m_device->http_port()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Registration lets QSignalSpy keep NodeTree arguments.
        qRegisterMetaType<NodeTree>();
    }

    void cleanup()
    {
        get_device_client().disconnect();
        // going_away_mid_refresh_ends_within_the_time_outs shortens the timeouts; resetting them
        // here keeps that from leaking into later tests.
        get_device_client().set_timeouts(DeviceClient::Timeouts());
        m_device.reset();
        qunsetenv("QRV_ADB");
        qunsetenv("FAKE_BRIDGE");
    }

    void program_comes_from_the_environment()
    {
        // With QRV_ADB unset the bare name is used, so PATH decides which adb runs.
        QCOMPARE(node_bridge::program(), QStringLiteral("adb"));
        use_bridge(QStringLiteral("/opt/tools/adb"));
        QCOMPARE(node_bridge::program(), QStringLiteral("/opt/tools/adb"));
    }

    void reads_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("done");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("error");
        // The four arguments arrive as they are: nothing in them goes through a shell.
        QTest::newRow("the exact arguments")
            << FAKE_BRIDGE << QByteArray("args") << true << 0
            << QByteArray("-s\n127.0.0.9:5555\nshell\nvu 'cat /data/local/tmp/node_tree.json'\n")
            << QString();
        // An error exit still counts as finished: done is true and only exit_code differs.
        QTest::newRow("an error exit") << FAKE_BRIDGE << QByteArray("fail") << true << 1
                                       << QByteArray() << QString();
        // A run ended by a signal is finished with exit code -1.
        QTest::newRow("ended by a signal") << FAKE_BRIDGE << QByteArray("crash") << true << -1
                                           << QByteArray() << QString();
        // With the 800 ms limit from reads(), the reason shows the limit in seconds, 0.8.
        QTest::newRow("hanging past the time-out") << FAKE_BRIDGE << QByteArray("hang") << false
                                                   << -1 << QByteArray()
                                                   << QStringLiteral("超时 (0.8 秒)");
        // Endless output is stopped at the 64 MiB cap instead of running into the timeout.
        QTest::newRow("printing without end")
            << FAKE_BRIDGE << QByteArray("flood") << false << -1 << QByteArray()
            << QStringLiteral("输出超过 64 MiB");
        // Only the prefix is compared, because the system's own reason follows it.
        QTest::newRow("no such program")
            << test_support::temp_root() + QStringLiteral("/missing/adb") << QByteArray() << false
            << -1 << QByteArray() << QStringLiteral("无法启动 adb: ");
    }

    void reads()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, mode);
        QFETCH(bool, done);
        QFETCH(int, exit_code);
        QFETCH(QByteArray, output);
        QFETCH(QString, error);
        use_bridge(program, mode);
        // The flood needs longer than the hang to pass the cap on a busy machine.
        const int timeout = mode == "flood" ? 60000 : 800;
        // The host gets ":5555" appended, as the exact-arguments row shows.
        const node_bridge::Read read = node_bridge::read_tree(QStringLiteral("127.0.0.9"), timeout);
        QCOMPARE(read.finished, done);
        if (done) {
            QCOMPARE(read.exit_code, exit_code);
            QCOMPARE(read.output, output);
        } else {
            QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
            // The last read may pass the cap, so up to 1 MiB over MAX_OUTPUT_BYTES is accepted.
            QVERIFY(read.output.size() <= node_bridge::MAX_OUTPUT_BYTES + (1 << 20));
        }
    }

    void outcome_texts_data()
    {
        QTest::addColumn<node_bridge::Read>("read");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("status");
        // Whitespace around the JSON is trimmed; a root with two children counts as 3 nodes.
        QTest::newRow("a tree, stripped")
            << finished(0, "\n  {\"text\":\"r\",\"children\":[{},{}]}\r\n") << true
            << QStringLiteral(" 已加载 3 个节点");
        QTest::newRow("not a tree") << finished(0, "error: closed") << false
                                    << QStringLiteral(" 读取失败: error: closed");
        // 40 bytes of output are shown as their first 30 characters.
        QTest::newRow("the first 30 characters")
            << finished(0, QByteArray(40, 'x')) << false
            << QStringLiteral(" 读取失败: ") + QString(30, QLatin1Char('x'));
        // 31 CJK characters take 93 UTF-8 bytes, yet the cut is still at 30 characters.
        QTest::newRow("30 characters, not bytes")
            << finished(0, QString(31, QChar(0x4E2D)).toUtf8()) << false
            << QStringLiteral(" 读取失败: ") + QString(30, QChar(0x4E2D));
        QTest::newRow("line breaks shown as escapes")
            << finished(0, "line1\nline2") << false << QStringLiteral(" 读取失败: line1\\nline2");
        // Output that is only whitespace is reported as "empty".
        QTest::newRow("nothing") << finished(0, " \n ") << false
                                 << QStringLiteral(" 读取失败: empty");
        // Exit code 1 makes this a read failure even though the output is valid JSON; the shown
        // excerpt is exactly 30 characters.
        QTest::newRow("a tree with an error exit")
            << finished(1, "{\"text\":\"a tree that came with an error\"}") << false
            << QStringLiteral(" 读取失败: {\"text\":\"a tree that came with");
        // JSON that parses badly moves to the parse-failure prefix, with the parser's reason after
        // it.
        QTest::newRow("truncated JSON") << finished(0, "{\"text\":\"r\",\"children\":[{}") << false
                                        << QStringLiteral(" 解析失败: unterminated array");
        // 100001 children plus the root make 100002 nodes, which passes the 100000 limit.
        QTest::newRow("too many nodes")
            << finished(0, "{\"children\":[" + QByteArray("{},").repeated(100000) + "{}]}")
            << false << QStringLiteral(" 解析失败: 节点超过 100000 个");
        // A read that did not finish shows its error after the parse-failure prefix.
        QTest::newRow("time-out") << unfinished(QStringLiteral("超时 (10 秒)")) << false
                                  << QStringLiteral(" 解析失败: 超时 (10 秒)");
        // The reason is cut at 25 characters, which ends it at "No such".
        QTest::newRow("a long reason is cut at 25")
            << unfinished(QStringLiteral("无法启动 adb: execve: No such file or directory"))
            << false << QStringLiteral(" 解析失败: 无法启动 adb: execve: No such");
    }

    void outcome_texts()
    {
        QFETCH(node_bridge::Read, read);
        QFETCH(bool, loaded);
        QFETCH(QString, status);
        NodeTree tree;
        QString shown;
        // evaluate returns whether the tree loaded and writes the tree and status text through the
        // pointers.
        QCOMPARE(NodeDeviceLink::evaluate(read, &tree, &shown), loaded);
        QCOMPARE(shown, status);
    }

    void device_name_in_an_info_reply_data()
    {
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QString>("name");
        // The spaces around the name are trimmed in the result.
        const QVariantMap named{{"name", " Desk phone "}};
        QTest::newRow("at the top") << QVariant(named) << "Desk phone";
        // A name nested under "data" is found as well.
        QTest::newRow("in data") << QVariant(QVariantMap{{"code", 0}, {"data", named}}) << "Desk phone";
        QTest::newRow("devname") << QVariant(QVariantMap{{"devname", "Pad"}}) << "Pad";
        // An empty name falls through to devname.
        QTest::newRow("empty name, devname") << QVariant(QVariantMap{{"name", ""}, {"devname", "Pad"}})
                                             << "Pad";
        // A name that is not a string gives an empty result instead of the number as text.
        QTest::newRow("a number") << QVariant(QVariantMap{{"name", 7}}) << "";
        QTest::newRow("not JSON") << QVariant(QStringLiteral("name: x")) << "";
    }

    void device_name_in_an_info_reply()
    {
        QFETCH(QVariant, reply);
        QFETCH(QString, name);
        QCOMPARE(NodeDeviceLink::name_in(reply), name);
    }

    // The simulator's own adb program makes the device write its seven-node tree; the refresh also
    // fetches a 1080×2340 screenshot, and the chunk it sends is node_code::tree_chunk().
    void refresh_loads_the_simulators_tree()
    {
        start_device();
        use_bridge(SimulatedDevice::adb_program_path());
        NodeDeviceLink link;
        QSignalSpy shots(&link, &NodeDeviceLink::screenshot_fetched);
        // The device writes the file while the tool pauses; on a busy machine it may be late,
        // and a second refresh then finds it.
        Outcome outcome;
        // Up to three attempts, stopping at the first one that loads.
        for (int attempt = 0; attempt < 3 && !outcome.loaded; ++attempt)
            outcome = refresh_once(link);
        QVERIFY2(outcome.loaded, qPrintable(outcome.status));
        QCOMPARE(outcome.status, QStringLiteral(" 已加载 7 个节点"));
        QCOMPARE(outcome.nodes, 7);
        QVERIFY(shots.count() >= 1);
        QCOMPARE(shots.first().at(0).value<QImage>().size(), QSize(1080, 2340));
        QVERIFY(m_device->state().value(QStringLiteral("last_chunk")).toString() ==
                node_code::tree_chunk());
    }

    void refresh_failures_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("status");
        // The device answers the chunk with HTTP 500, so the refresh fails with the fetch-failure
        // text whatever the bridge would print.
        QTest::newRow("the device refuses the chunk")
            << FAKE_BRIDGE << QByteArray("args") << QStringLiteral("status")
            << QStringLiteral(" 节点树获取失败");
        QTest::newRow("no bridge program")
            << test_support::temp_root() + QStringLiteral("/nowhere/adb") << QByteArray()
            << QString() << QStringLiteral(" 解析失败: 无法启动 adb: ");
        // With set_timing's limit of 1000 ms, the timeout is reported as 1 second.
        QTest::newRow("the bridge hangs") << FAKE_BRIDGE << QByteArray("hang") << QString()
                                          << QStringLiteral(" 解析失败: 超时 (1 秒)");
        // The mode after "text:" is printed as output; control bytes are shown as \x escapes.
        QTest::newRow("the bridge prints garbage")
            << FAKE_BRIDGE << QByteArray("text:\x01\x02 garbage") << QString()
            << QStringLiteral(" 读取失败: \\x01\\x02 garbage");
        // A failing exit prints nothing, which is reported as "empty".
        QTest::newRow("the bridge fails") << FAKE_BRIDGE << QByteArray("fail") << QString()
                                          << QStringLiteral(" 读取失败: empty");
    }

    void refresh_failures()
    {
        QFETCH(QString, program);
        QFETCH(QByteArray, mode);
        QFETCH(QString, fault);
        QFETCH(QString, status);
        start_device();
        if (!fault.isEmpty())
            QVERIFY(m_device->set_fault(fault, 0, 500));
        use_bridge(program, mode);
        NodeDeviceLink link;
        link.set_timing({100, 1000});
        const Outcome outcome = refresh_once(link);
        QVERIFY(!outcome.loaded);
        QVERIFY2(outcome.status.startsWith(status), qPrintable(outcome.status));
        // After a failure the link is no longer refreshing, so another refresh could start.
        QVERIFY(!link.is_refreshing());
    }

    void device_gone_mid_refresh()
    {
        start_device();
        use_bridge(SimulatedDevice::adb_program_path());
        // The device takes the screenshot request and never answers; then it is gone.
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        NodeDeviceLink link;
        QSignalSpy finished(&link, &NodeDeviceLink::refresh_finished);
        QVERIFY(link.refresh());
        // While the first refresh runs, a second one is refused.
        QVERIFY(!link.refresh());
        // The pause lets the screenshot request reach the stalled device before the device is
        // destroyed.
        QTest::qWait(300);
        m_device.reset();
        QVERIFY(finished.wait(30000));
        // Losing the device still ends the refresh, with the fetch-failure text.
        QCOMPARE(finished.first().at(1).toString(), QStringLiteral(" 节点树获取失败"));
    }

    void going_away_mid_refresh_ends_within_the_time_outs()
    {
        start_device();
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        DeviceClient::Timeouts quick;
        quick.call = 500;
        quick.screenshot_connect = 500;
        quick.screenshot_read = 500;
        get_device_client().set_timeouts(quick);
        // The link is held by a pointer so it can be destroyed while a refresh and an action are
        // still pending.
        auto link = std::make_unique<NodeDeviceLink>();
        QSignalSpy finished(link.get(), &NodeDeviceLink::refresh_finished);
        QVERIFY(link->refresh());
        QVERIFY(link->act(node_code::BACK_CHUNK));
        link.reset();
        // Delivers any queued events; refresh_finished still never fires once the link is gone.
        QCoreApplication::processEvents();
        QCOMPARE(finished.count(), 0);
    }

    void actions_reach_the_device_in_order()
    {
        NodeDeviceLink link;
        // Before any device is connected, act refuses the chunk.
        QVERIFY(!link.act(node_code::BACK_CHUNK));
        start_device();
        QSignalSpy done(&link, &NodeDeviceLink::action_done);
        // The simulated device runs one chunk at a time, so each action waits for the one
        // before, as a user's clicks do.
        QJsonArray expected;
        const std::pair<QString, const char *> actions[] = {{node_code::BACK_CHUNK, "back"},
                                                            {node_code::HOME_CHUNK, "home"},
                                                            {node_code::RECENTS_CHUNK, "recents"}};
        for (const auto &[chunk, action] : actions) {
            QVERIFY(link.act(chunk));
            // Waits for this action's action_done; argument 1 is whether it succeeded.
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), int(expected.size()) + 1, 30000);
            QVERIFY(done.last().at(1).toBool());
            expected.append(QJsonObject{{QStringLiteral("action"), QLatin1String(action)}});
            // The device's action log must match the actions sent so far, in the same order.
            QTRY_COMPARE_WITH_TIMEOUT(m_device->actions(), expected, 10000);
            QVERIFY(m_device->wait_until_idle());
        }
    }

    // What an action did, or what the device answered when it refused, in words for the page.
    void actions_report_what_they_did()
    {
        start_device();
        NodeDeviceLink link;
        QSignalSpy reported(&link, &NodeDeviceLink::action_reported);
        // The label passed here comes back in action_reported together with the success flag.
        QVERIFY(link.act(node_code::BACK_CHUNK, QStringLiteral("返回")));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 1, 30000);
        QCOMPARE(reported.last(), (QVariantList{QStringLiteral("返回"), true}));
        QVERIFY(m_device->wait_until_idle());

        QVERIFY(m_device->set_fault(QStringLiteral("status"), 0, 503));
        QVERIFY(link.act(node_code::HOME_CHUNK, QStringLiteral("主页")));
        QTRY_COMPARE_WITH_TIMEOUT(reported.count(), 2, 30000);
        // A refused action reports its label, the failure word and the device's HTTP status, with
        // false.
        QCOMPARE(reported.last(), (QVariantList{QStringLiteral("主页 失败: HTTP 503"), false}));
        QVERIFY(m_device->reset());
    }
};

QTEST_GUILESS_MAIN(TestNodeBridge)
#include "test_node_bridge.moc"
