// The simulated device's fault modes, seen by an ordinary HTTP client.

#include "common/simulated_device.h"
#include "common/test_support.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QHostAddress>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class TestSimulatorFaults : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimulatedDevice> m_device;

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        m_device = std::make_unique<SimulatedDevice>();
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
    }

    // Every test starts with no fault set, since one device serves the whole case.
    void init() { QVERIFY(m_device->reset()); }

    void runtime_faults_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("seen_status");
        QTest::addColumn<bool>("failed");
        QTest::newRow("stall forever") << "stall" << 0 << 0 << 0 << true;
        // A 5000 ms stall outlasts the 1000 ms the client waits below, so it fails like the stall
        // with ms 0.
        QTest::newRow("stall longer than the client waits") << "stall" << 5000 << 0 << 0 << true;
        QTest::newRow("status") << "status" << 0 << 503 << 503 << true;
        QTest::newRow("garbage") << "garbage" << 0 << 0 << 0 << true;
        // A close mid-reply still shows status 200, yet the client reports an error because the
        // reply is cut short.
        QTest::newRow("close mid-reply") << "close" << 0 << 0 << 200 << true;
        QTest::newRow("none") << "none" << 0 << 0 << 200 << false;
    }

    void runtime_faults()
    {
        QFETCH(QString, mode);
        QFETCH(int, ms);
        QFETCH(int, status);
        QFETCH(int, seen_status);
        QFETCH(bool, failed);
        QVERIFY(m_device->set_fault(mode, ms, status));
        // The 1000 ms limit keeps the stalling rows short.
        const auto reply = m_device->get(QStringLiteral("/deviceid"), 1000);
        QCOMPARE(reply.status, seen_status);
        QCOMPARE(!reply.error.isEmpty(), failed);
        if (mode == QLatin1String("none"))
            QVERIFY(!reply.body.isEmpty());
        // Control requests are never touched by a fault.
        const QJsonObject state = m_device->state();
        // The mode set above comes back under the same name, e.g. "garbage" for the garbage row.
        QCOMPARE(state.value(QStringLiteral("fault")).toString(), mode);
    }

    void a_short_stall_answers_afterwards()
    {
        // A 300 ms stall is well inside the 10 s the client waits, so the whole answer arrives.
        QVERIFY(m_device->set_fault(QStringLiteral("stall"), 300));
        const auto reply = m_device->get(QStringLiteral("/deviceid"), 10000);
        QCOMPARE(reply.status, 200);
        // This is the default device id, since this device was started without --device-id.
        QCOMPARE(reply.body, QByteArray("SIM-0000-0001"));
    }

    // A full connection table gives the oldest idle socket's place to a new client.
    void idle_sockets_never_lock_clients_out()
    {
        std::vector<std::unique_ptr<QTcpSocket>> idle;
        // The 70 sockets stay in `idle` until the function returns, so the three requests below
        // must be served while all of them are still open.
        for (int i = 0; i < 70; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress(m_device->address()), m_device->http_port());
            QVERIFY(socket->waitForConnected(2000));
            idle.push_back(std::move(socket));
        }
        for (int i = 0; i < 3; ++i) {
            const SimulatedDevice::Reply reply = m_device->get(QStringLiteral("/deviceid"), 5000);
            QCOMPARE(reply.status, 200);
        }
    }

    void reset_ends_the_fault()
    {
        // A 500 status is set at runtime, and reset must bring the normal 200 back.
        QVERIFY(m_device->set_fault(QStringLiteral("status"), 0, 500));
        QCOMPARE(m_device->get(QStringLiteral("/deviceid")).status, 500);
        QVERIFY(m_device->reset());
        QCOMPARE(m_device->get(QStringLiteral("/deviceid")).status, 200);
    }

    void bad_fault_requests_are_refused_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("unknown mode") << QByteArray(R"({"mode":"explode"})");
        QTest::newRow("negative ms") << QByteArray(R"({"mode":"stall","ms":-1})");
        QTest::newRow("status below 200") << QByteArray(R"({"mode":"status","status":99})");
        QTest::newRow("bad websocket") << QByteArray(R"({"mode":"none","websocket":"x"})");
        // Each row must be refused with 400 and must leave the fault unchanged.
        QTest::newRow("not JSON") << QByteArray("stall");
    }

    void bad_fault_requests_are_refused()
    {
        QFETCH(QByteArray, body);
        QCOMPARE(m_device->post(QStringLiteral("/_sim/fault"), body, "application/json").status,
                 400);
        // init() reset the fault to "none", so a fault wrongly taken from a bad body would show
        // here.
        QCOMPARE(m_device->state().value(QStringLiteral("fault")).toString(),
                 QStringLiteral("none"));
    }

    void command_line_faults_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("seen_status");
        QTest::newRow("--status") << QStringList{QStringLiteral("--status"), QStringLiteral("502")}
                                  << 502;
        QTest::newRow("--garbage") << QStringList{QStringLiteral("--garbage")} << 0;
        QTest::newRow("--close-mid-reply")
            << QStringList{QStringLiteral("--close-mid-reply")} << 200;
        QTest::newRow("--stall-ms")
            << QStringList{QStringLiteral("--stall-ms"), QStringLiteral("0")} << 0;
    }

    void command_line_faults()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, seen_status);
        // Each row gets its own device, so the startup flags leave the shared one alone.
        SimulatedDevice device(arguments);
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        const auto reply = device.get(QStringLiteral("/deviceid"), 1000);
        QCOMPARE(reply.status, seen_status);
        QVERIFY(!reply.error.isEmpty());
        // reset() also clears a fault that was given on the command line.
        QVERIFY(device.reset());
        QCOMPARE(device.get(QStringLiteral("/deviceid")).status, 200);
    }

    void bad_command_lines_exit_with_code_2_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no address") << QStringList{};
        // The rows are no address, an address the row calls private, two fault flags at once, and
        // a port above 65535.
        QTest::newRow("private address")
            << QStringList{QStringLiteral("--address"), QStringLiteral("192.168.1.5")};
        QTest::newRow("two faults") << QStringList{
            QStringLiteral("--address"), QStringLiteral("127.0.0.9"), QStringLiteral("--garbage"),
            QStringLiteral("--status"), QStringLiteral("500")};
        QTest::newRow("bad port") << QStringList{
            QStringLiteral("--address"), QStringLiteral("127.0.0.9"), QStringLiteral("--http-port"),
            QStringLiteral("70000")};
    }

    void bad_command_lines_exit_with_code_2()
    {
        QFETCH(QStringList, arguments);
        QProcess process;
        // The program is started directly, not through SimulatedDevice, so its exit code and
        // output can be read.
        process.start(SimulatedDevice::program_path(), arguments);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 2);
        // A bad command line is reported on standard error only, with nothing on standard output.
        QVERIFY(!process.readAllStandardError().isEmpty());
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    void ends_cleanly_on_sigterm_and_on_closed_input_data()
    {
        QTest::addColumn<bool>("by_stdin");
        QTest::newRow("SIGTERM") << false;
        QTest::newRow("standard input closed") << true;
    }

    void ends_cleanly_on_sigterm_and_on_closed_input()
    {
        QFETCH(bool, by_stdin);
        QString address;
        {
            SimulatedDevice gone;
            QVERIFY2(gone.is_ready(), qPrintable(gone.error()));
            address = gone.address();
        }
        QProcess process;
        QStringList arguments{QStringLiteral("--address"), address};
        if (by_stdin)
            arguments << QStringLiteral("--exit-on-stdin-close");
        process.start(SimulatedDevice::program_path(), arguments);
        // The program's first line is READY, and its second holds the home folder as its second
        // space-separated word.
        QVERIFY(process.waitForReadyRead(10000));
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 10000);
        QCOMPARE(process.readLine(), QByteArray("READY\n"));
        QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 5000);
        const QString home = QString::fromLocal8Bit(process.readLine()).trimmed().section(' ', 1);
        QVERIFY(QFileInfo(home).isDir());
        // Closing standard input ends the process only with --exit-on-stdin-close, which the stdin
        // row passes.
        if (by_stdin)
            process.closeWriteChannel();
        else
            process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // A clean end also removes the device's home folder.
        QVERIFY(!QFileInfo::exists(home));
    }

    void a_taken_address_exits_with_code_3()
    {
        QProcess process;
        // The shared device holds this address, so the start must fail with code 3 and never print
        // READY.
        process.start(SimulatedDevice::program_path(),
                      {QStringLiteral("--address"), m_device->address()});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitCode(), 3);
        QVERIFY(!process.readAllStandardOutput().contains("READY"));
    }
};

QTEST_GUILESS_MAIN(TestSimulatorFaults)
#include "test_simulator_faults.moc"
