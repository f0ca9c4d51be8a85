// Discovery, the log stream and the bridge stand-in of simulated devices, one or two at a time.

#include "common/simulated_device.h"
#include "common/test_support.h"
#include "sim_test_util.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

const QString NODE_TREE = QStringLiteral("/data/local/tmp/node_tree.json");
const QString ADB_COMMAND = QStringLiteral("vu 'cat /data/local/tmp/node_tree.json'");

// Sends `datagram` to the simulator's discovery port and collects replies for `wait_ms`.
QList<QByteArray> discover(const QString &address, const QByteArray &datagram, int wait_ms = 700)
{
    // Bound to loopback on port 0, so the system picks a free port and replies come back to this
    // socket.
    QUdpSocket socket;
    socket.bind(QHostAddress::LocalHost, 0);
    socket.writeDatagram(datagram, QHostAddress(address), 46951);
    QList<QByteArray> replies;
    QElapsedTimer clock;
    clock.start();
    // Keeps collecting for the whole window rather than stopping at the first reply, so a doubled
    // reply shows up as two entries and fails the size checks.
    while (clock.elapsed() < wait_ms) {
        // qWait runs the event loop; without it no datagrams would be delivered while the loop
        // spins.
        QTest::qWait(20);
        while (socket.hasPendingDatagrams())
            replies.append(socket.receiveDatagram(4096).data());
    }
    return replies;
}

// exit_code stays -1 when adb times out or crashes, so "> 0" and "== 0" checks both fail in those
// cases.
struct AdbRun
{
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

AdbRun run_adb(const QStringList &arguments)
{
    QProcess process;
    process.start(SimulatedDevice::adb_program_path(), arguments);
    AdbRun run;
    // After 15 s without finishing, the default AdbRun is returned with empty output.
    if (!process.waitForFinished(15000))
        return run;
    // A crash reports -1 rather than the unreliable crash exit code.
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestSimulatorStream : public QObject
{
    Q_OBJECT

private:
    // One device is shared by most tests: it is started once in initTestCase and reset before each
    // test by init.
    std::unique_ptr<SimulatedDevice> m_device;

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_device = std::make_unique<SimulatedDevice>(
            QStringList{QStringLiteral("--name"), QStringLiteral("Alpha"),
                        QStringLiteral("--device-id"), QStringLiteral("A-1")});
        // A failure here aborts the whole test case, because every later test uses m_device.
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
    }

    // reset clears per-test state, including the websocket drop mode that
    // drop_websocket_mode_closes_each_new_client later turns off the same way.
    void init() { QVERIFY(m_device->reset()); }

    void discovery_answers_with_the_device_json()
    {
        const QList<QByteArray> replies = discover(m_device->address(), "QUORVIA_DISCOVER");
        QCOMPARE(replies.size(), 1);
        const QJsonObject reply = QJsonDocument::fromJson(replies.first()).object();
        // 46952 is the default; discovery_reply_switches shows that --http-port changes this
        // field.
        QCOMPARE(reply.value(QStringLiteral("port")).toInt(), 46952);
        QCOMPARE(reply.value(QStringLiteral("name")).toString(), QStringLiteral("Alpha"));
        QCOMPARE(reply.value(QStringLiteral("version")).toString(), QStringLiteral("1.0.0-sim"));
        QCOMPARE(reply.value(QStringLiteral("deviceid")).toString(), QStringLiteral("A-1"));
    }

    void discovery_ignores_other_datagrams_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::newRow("other text") << QByteArray("HELLO");
        // The match is exact, so a trailing newline is not accepted.
        QTest::newRow("with a newline") << QByteArray("QUORVIA_DISCOVER\n");
        // A valid prefix followed by 2000 extra bytes must not be answered either.
        QTest::newRow("oversize") << QByteArray("QUORVIA_DISCOVER" + QByteArray(2000, 'x'));
    }

    void discovery_ignores_other_datagrams()
    {
        QFETCH(QByteArray, datagram);
        // A shorter 300 ms wait is used because no reply is expected.
        QVERIFY(discover(m_device->address(), datagram, 300).isEmpty());
        // It still answers the real request afterwards.
        QCOMPARE(discover(m_device->address(), "QUORVIA_DISCOVER").size(), 1);
    }

    void discovery_reply_switches_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QList<QByteArray>>("replies");
        // --discovery-reply makes the simulator send the given text as is, instead of JSON.
        QTest::newRow("raw text") << QStringList{QStringLiteral("--discovery-reply"),
                                                 QStringLiteral("phone:47000")}
                                  << QList<QByteArray>{"phone:47000"};
        QTest::newRow("silent") << QStringList{QStringLiteral("--no-discovery")}
                                << QList<QByteArray>{};
        // The expected bytes fix the compact JSON form with sorted keys, and the default device id
        // used when --device-id is absent.
        QTest::newRow("port named")
            << QStringList{QStringLiteral("--http-port"), QStringLiteral("47001"),
                           QStringLiteral("--name"), QStringLiteral("P")}
            << QList<QByteArray>{
                   R"({"deviceid":"SIM-0000-0001","name":"P","port":47001,"version":"1.0.0-sim"})"};
    }

    void discovery_reply_switches()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QList<QByteArray>, replies);
        SimulatedDevice device(arguments);
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        // Comparing whole lists checks both the reply count and the exact bytes; an empty list
        // means the device stayed silent.
        QCOMPARE(discover(device.address(), "QUORVIA_DISCOVER"), replies);
    }

    void control_log_reaches_every_client_verbatim()
    {
        // Both clients connect before any log is sent, so each must get every message.
        sim_test::StreamClient first(m_device->address());
        sim_test::StreamClient second(m_device->address());
        QVERIFY(first.wait_connected());
        QVERIFY(second.wait_connected());
        // The non-ASCII text checks that UTF-8 passes unchanged, and the unsorted key order checks
        // that the line is forwarded without being parsed again.
        const QByteArray raw = R"({"type":"print","level":"warn","message":"hi 你好"})";
        QVERIFY(m_device->send_log(raw));
        QVERIFY(m_device->send_log("plain text"));
        const QStringList expected{QString::fromUtf8(raw), QStringLiteral("plain text")};
        QTRY_COMPARE_WITH_TIMEOUT(first.messages, expected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(second.messages, expected, 5000);
    }

    void burst_sends_numbered_messages_then_done_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rate");
        // 5000 messages as fast as possible tests volume; the paced row tests the rate path with
        // fewer messages.
        QTest::newRow("full speed") << 5000 << 0;
        QTest::newRow("paced") << 30 << 300;
    }

    void burst_sends_numbered_messages_then_done()
    {
        QFETCH(int, count);
        QFETCH(int, rate);
        sim_test::StreamClient client(m_device->address());
        QVERIFY(client.wait_connected());
        QVERIFY(m_device->burst(count, rate));
        // count + 1 because a completion message follows the numbered ones.
        QTRY_COMPARE_WITH_TIMEOUT(client.messages.size(), count + 1, 20000);
        // Types rotate from message 1: for example message 4 gives (4-1)%3 = 0, so print, and
        // message 5 gives syslog.
        static const char *types[] = {"print", "syslog", "nlog"};
        for (int n = 1; n <= count; ++n) {
            const QJsonObject message =
                QJsonDocument::fromJson(client.messages.at(n - 1).toUtf8()).object();
            QCOMPARE(message.value(QStringLiteral("type")).toString(),
                     QLatin1String(types[(n - 1) % 3]));
            QCOMPARE(message.value(QStringLiteral("message")).toString(),
                     QStringLiteral("burst %1").arg(n));
        }
        // The final message is a syslog entry carrying the count, for example "BURST_DONE 30" in
        // the paced row.
        const QJsonObject done = QJsonDocument::fromJson(client.messages.last().toUtf8()).object();
        QCOMPARE(done.value(QStringLiteral("type")).toString(), QStringLiteral("syslog"));
        QCOMPARE(done.value(QStringLiteral("message")).toString(),
                 QStringLiteral("BURST_DONE %1").arg(count));
    }

    void ws_drop_closes_the_clients_and_keeps_listening()
    {
        sim_test::StreamClient client(m_device->address());
        QVERIFY(client.wait_connected());
        QVERIFY(m_device->drop_websocket());
        // Exactly one disconnect is expected for the dropped client.
        QTRY_COMPARE_WITH_TIMEOUT(client.disconnects(), 1, 5000);
        // A fresh connection succeeding shows that the listener survived the drop.
        sim_test::StreamClient again(m_device->address());
        QVERIFY(again.wait_connected());
    }

    void drop_websocket_mode_closes_each_new_client()
    {
        // The fault endpoint turns on drop mode for every new websocket client while leaving other
        // faults off.
        QVERIFY(m_device
                    ->post(QStringLiteral("/_sim/fault"), R"({"mode":"none","websocket":"drop"})",
                           "application/json")
                    .status == 200);
        sim_test::StreamClient client(m_device->address());
        // At least one disconnect is enough here, unlike the exact count in the previous test.
        QTRY_VERIFY_WITH_TIMEOUT(client.disconnects() >= 1, 5000);
        QVERIFY(!client.is_connected());
        // After reset the drop mode is gone, so the next client stays connected.
        QVERIFY(m_device->reset());
        sim_test::StreamClient kept(m_device->address());
        QVERIFY(kept.wait_connected());

        // The same mode set by a start-up flag, on a separate device so the shared one is left
        // alone.
        SimulatedDevice dropping({QStringLiteral("--drop-websocket")});
        QVERIFY2(dropping.is_ready(), qPrintable(dropping.error()));
        sim_test::StreamClient dropped(dropping.address());
        QTRY_VERIFY_WITH_TIMEOUT(dropped.disconnects() >= 1, 5000);
    }

    void script_output_appears_on_the_stream()
    {
        sim_test::StreamClient client(m_device->address());
        QVERIFY(client.wait_connected());
        // The script runs through /spawn; its print, nLog and error output must appear as stream
        // entries.
        QCOMPARE(m_device
                     ->post(QStringLiteral("/spawn"),
                            "print('p1', 2, nil) nLog('n1', true) print('p2') error('boom')")
                     .status,
                 200);
        // Waiting for the script to finish keeps the comparison from running against partial
        // output.
        QVERIFY(m_device->wait_until_idle());
        // print and nLog join their arguments with tabs and write nil and true as text, while
        // error() becomes an error-level syslog entry prefixed with the chunk name and line; the
        // script stops there.
        const QStringList expected_entries = {
            R"({"level":"info","message":"script started","type":"syslog"})",
            R"({"level":"info","message":"p1\t2\tnil","type":"print"})",
            R"({"level":"info","message":"n1\ttrue","type":"nlog"})",
            R"({"level":"info","message":"p2","type":"print"})",
            R"({"level":"error","message":"spawn:1: boom","type":"syslog"})"};
        QTRY_COMPARE_WITH_TIMEOUT(client.messages, expected_entries, 5000);
        // The same error text is also kept as last_error in the device state.
        QCOMPARE(m_device->state().value(QStringLiteral("last_error")).toString(),
                 QStringLiteral("spawn:1: boom"));
    }

    void two_devices_side_by_side()
    {
        SimulatedDevice beta({QStringLiteral("--name"), QStringLiteral("Beta"),
                              QStringLiteral("--device-id"), QStringLiteral("B-2")});
        QVERIFY2(beta.is_ready(), qPrintable(beta.error()));
        // Each device gets its own address but the same HTTP port, which is how two can run side
        // by side.
        QVERIFY(beta.address() != m_device->address());
        QCOMPARE(beta.http_port(), m_device->http_port());
        QCOMPARE(m_device->get(QStringLiteral("/deviceid")).body, QByteArray("A-1"));
        QCOMPARE(beta.get(QStringLiteral("/deviceid")).body, QByteArray("B-2"));
        QVERIFY(discover(beta.address(), "QUORVIA_DISCOVER").value(0).contains("\"Beta\""));

        sim_test::StreamClient alpha_client(m_device->address());
        sim_test::StreamClient beta_client(beta.address());
        QVERIFY(alpha_client.wait_connected());
        QVERIFY(beta_client.wait_connected());
        QVERIFY(beta.send_log("only beta"));
        QTRY_COMPARE_WITH_TIMEOUT(beta_client.messages, QStringList{QStringLiteral("only beta")},
                                  5000);
        // Absence cannot be awaited, so a short pause gives any stray message time to reach
        // alpha_client before the check.
        QTest::qWait(100);
        QVERIFY(alpha_client.messages.isEmpty());

        // Files stay with their own device.
        beta.post(QStringLiteral("/upload"), "b", "application/octet-stream",
                  {{"filename", "only_beta.txt"}, {"path", "/"}, {"root", "lua"}});
        // Uploads land under the uploading device's home, so the other device's tree must not hold
        // the file.
        QVERIFY(QFile::exists(beta.home() +
                              QStringLiteral("/var/mobile/Media/7lumens/lua/only_beta.txt")));
        QVERIFY(!QFile::exists(m_device->home() +
                               QStringLiteral("/var/mobile/Media/7lumens/lua/only_beta.txt")));
    }

    void bridge_stand_in_reads_the_node_tree_file()
    {
        const QByteArray tree = R"({"text":"","children":[]})";
        // Writing under home() is what the device sees at NODE_TREE.
        QFile file(m_device->home() + NODE_TREE);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(tree);
        file.close();
        const AdbRun run =
            run_adb({QStringLiteral("-s"), m_device->address() + QStringLiteral(":5555"),
                     QStringLiteral("shell"), ADB_COMMAND});
        QCOMPARE(run.exit_code, 0);
        // stdout must be exactly the file bytes, with nothing added.
        QCOMPARE(run.out, tree);

        // The file is removed so the next run covers the missing-file case.
        QVERIFY(QFile::remove(m_device->home() + NODE_TREE));
        const AdbRun missing =
            run_adb({QStringLiteral("-s"), m_device->address() + QStringLiteral(":5555"),
                     QStringLiteral("shell"), ADB_COMMAND});
        // As with the real client: the device shell's message is output, and the stream ended
        // normally.
        QCOMPARE(missing.exit_code, 0);
        QCOMPARE(missing.out,
                 QByteArray("cat: /data/local/tmp/node_tree.json: No such file or directory\n"));
        // The missing-file message goes to stdout, not stderr.
        QVERIFY(missing.err.isEmpty());
    }

    void bridge_stand_in_refuses_other_command_lines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("message");
        const QString serial = QStringLiteral("127.0.0.1:5555");
        // Malformed command lines fail with "usage"; well-formed ones aimed at anything other than
        // a loopback address on port 5555 fail with "not found".
        QTest::newRow("no arguments") << QStringList{} << QByteArray("usage");
        QTest::newRow("other command")
            << QStringList{QStringLiteral("-s"), serial, QStringLiteral("shell"),
                           QStringLiteral("rm -rf /")}
            << QByteArray("usage");
        QTest::newRow("other file")
            << QStringList{QStringLiteral("-s"), serial, QStringLiteral("shell"),
                           QStringLiteral("vu 'cat /etc/passwd'")}
            << QByteArray("usage");
        QTest::newRow("command split in pieces")
            << QStringList{QStringLiteral("-s"), serial, QStringLiteral("shell"),
                           QStringLiteral("vu"),
                           QStringLiteral("'cat /data/local/tmp/node_tree.json'")}
            << QByteArray("usage");
        QTest::newRow("not loopback")
            << QStringList{QStringLiteral("-s"), QStringLiteral("0.0.0.0:5555"),
                           QStringLiteral("shell"), ADB_COMMAND}
            << QByteArray("not found");
        QTest::newRow("other port")
            << QStringList{QStringLiteral("-s"), QStringLiteral("127.0.0.1:5556"),
                           QStringLiteral("shell"), ADB_COMMAND}
            << QByteArray("not found");
    }

    void bridge_stand_in_refuses_other_command_lines()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, message);
        const AdbRun run = run_adb(arguments);
        // "> 0" rejects both success and the -1 that run_adb reports for a timeout or crash.
        QVERIFY(run.exit_code > 0);
        QVERIFY2(run.err.contains(message), run.err.constData());
    }

    void bridge_stand_in_reports_an_unreachable_device()
    {
        // A simulator that has just ended leaves its address free.
        QString address;
        {
            // Default arguments; leaving the block destroys the device, so its address no longer
            // answers.
            SimulatedDevice gone;
            QVERIFY2(gone.is_ready(), qPrintable(gone.error()));
            address = gone.address();
        }
        const AdbRun run = run_adb({QStringLiteral("-s"), address + QStringLiteral(":5555"),
                                    QStringLiteral("shell"), ADB_COMMAND});
        // The refusal must be a normal failing exit, not a hang or crash.
        QVERIFY(run.exit_code > 0);
        QVERIFY(run.err.contains("not found"));
    }
};

// Runs the tests with a non-GUI application object, which is enough for the sockets and processes
// used here.
QTEST_GUILESS_MAIN(TestSimulatorStream)
#include "test_simulator_stream.moc"
