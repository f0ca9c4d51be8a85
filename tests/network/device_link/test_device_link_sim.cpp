/*
 * Drives a DeviceClient and DeviceFinder against SimulatedDevice processes to check discovery
 * replies, script upload and run, the remaining HTTP endpoints, log and print forwarding through
 * NLogServer, and behaviour under injected faults. Each test that needs a single device calls
 * start_device, which fills the shared m_device and m_client; cleanup drops both after every test.
 * Files the client uploads are checked on the host by mapping device paths under the simulator's
 * home directory. Fault tests shorten the client's time-outs and then measure the elapsed time of
 * every failing call against those limits plus a fixed slack.
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "network/device_client.h"
#include "network/device_finder.h"
#include "network/nlog_server.h"
#include "network/peers/free_port.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Builds a finder target aimed at the simulated device's address on the standard discovery port.
DiscoveryTarget target_of(const SimulatedDevice &device)
{
    return DiscoveryTarget{QHostAddress(device.address()), DiscoveryTarget::DISCOVERY_PORT};
}

// Short enough to see every call out against a stalled device in a test.
DeviceClient::Timeouts short_timeouts()
{
    DeviceClient::Timeouts t;
    t.call = 700;
    t.screenshot_connect = 500;
    t.screenshot_read = 700;
    t.is_running = 500;
    t.check_syntax = 600;
    t.encrypt = 900;
    return t;
}

// Maps a device-side absolute path to the host file the simulator keeps for it, by prefixing the
// simulator's home directory.
QString device_file(const SimulatedDevice &device, const QString &device_path)
{
    return device.home() + device_path;
}

} // namespace

// Holds one simulated device and one client that is connected to it, shared by the tests that call
// start_device.
class TestDeviceLinkSim : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<DeviceClient> m_client;

    // Starts a simulator with the given extra arguments, then connects a fresh client to its HTTP
    // port; the simulator's own error text is shown if it fails to come up.
    void start_device(const QStringList &arguments = {})
    {
        m_device = std::make_unique<SimulatedDevice>(arguments);
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        m_client = std::make_unique<DeviceClient>();
        QVERIFY(m_client->connect_to(m_device->address(), m_device->http_port()));
    }

private Q_SLOTS:
    // Runs once before the first test function.
    void initTestCase()
    {
        test_support::isolate();
        register_device_types();
    }

    // Runs after every test function and resets the client before the device it talks to.
    void cleanup()
    {
        m_client.reset();
        m_device.reset();
    }

    // Two simulators run at once with different names and ids, and one finder must report both.
    void discovery_finds_two_devices_side_by_side()
    {
        SimulatedDevice a({QStringLiteral("--name"), QStringLiteral("Alpha")});
        SimulatedDevice b({QStringLiteral("--name"), QStringLiteral("Beta"),
                           QStringLiteral("--device-id"), QStringLiteral("B-2")});
        QVERIFY2(a.is_ready() && b.is_ready(), qPrintable(a.error() + b.error()));
        DeviceFinder finder({target_of(a), target_of(b)});
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        finder.start_discovery();
        QVERIFY(finished.wait(10000));
        QMap<QString, DeviceInfo> by_ip;
        // The signal's first argument carries the whole device list, which is keyed by IP so that
        // reply order does not matter.
        for (const DeviceInfo &d : finished.first().first().value<QList<DeviceInfo>>())
            by_ip.insert(d.ip, d);
        QCOMPARE(by_ip.size(), 2);
        QCOMPARE(by_ip.value(a.address()).name, QStringLiteral("Alpha"));
        // Alpha gives no port in its reply, so the reported port is the default 46952, the same
        // value as the "text without port" row below.
        QCOMPARE(by_ip.value(a.address()).port, 46952);
        QCOMPARE(by_ip.value(b.address()).name, QStringLiteral("Beta"));
        QCOMPARE(by_ip.value(b.address()).device_id, QStringLiteral("B-2"));
        QVERIFY(!by_ip.value(b.address()).version.isEmpty());

        // The blocking variant, given only Alpha's target, must return exactly that one device.
        const QList<DeviceInfo> blocking = discover_devices_sync(1.0, {{target_of(a)}});
        QCOMPARE(blocking.size(), 1);
        QCOMPARE(blocking.first().name, QStringLiteral("Alpha"));
    }

    void discovery_reply_forms_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("found");
        QTest::addColumn<int>("port");
        // A "name:port" reply keeps its port, while a bare name falls back to 46952.
        QTest::newRow("text with port") << QStringList{"--discovery-reply", "Dev:47000"} << 1
                                        << 47000;
        QTest::newRow("text without port") << QStringList{"--discovery-reply", "Dev"} << 1
                                           << 46952;
        // A reply with too many colon-separated fields yields no device, and a silent simulator
        // yields none once the wait is over.
        QTest::newRow("garbage") << QStringList{"--discovery-reply", "x:y:z"} << 0 << 0;
        QTest::newRow("silent") << QStringList{"--no-discovery"} << 0 << 0;
    }
    void discovery_reply_forms()
    {
        QFETCH(QStringList, arguments);
        SimulatedDevice device(arguments);
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        DeviceFinder finder({target_of(device)});
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        finder.start_discovery();
        QVERIFY(finished.wait(10000));
        const auto devices = finished.first().first().value<QList<DeviceInfo>>();
        QTEST(int(devices.size()), "found");
        // The port is compared only when a device was found; rows that expect none carry port 0,
        // which is never read.
        if (!devices.isEmpty())
            QTEST(devices.first().port, "port");
    }

    void connect_and_screenshot()
    {
        start_device();
        // A simulator started without arguments reports this fixed device id.
        QCOMPARE(m_client->device()->device_id, QStringLiteral("SIM-0000-0001"));
        const std::optional<QByteArray> png = m_client->get_screenshot();
        QVERIFY(png);
        const QImage image = QImage::fromData(*png);
        QCOMPARE(image.size(), QSize(1080, 2340));

        QSignalSpy received(m_client.get(), &DeviceClient::screenshot_received);
        m_client->get_screenshot_async();
        QVERIFY(received.wait(10000));
        QVERIFY(!QImage::fromData(received.first().first().toByteArray()).isNull());
    }

    // Uploads an endless loop under a given name, checks the uploaded bytes and the running state,
    // then stops the script.
    void run_editor_text_then_stop()
    {
        start_device();
        const QString code = QStringLiteral("while true do sys.msleep(50) end\n");
        const DeviceResponse started =
            m_client->run_script_content(code, QStringLiteral("loop.lua"));
        QVERIFY2(started.success, qPrintable(started.error));
        QFile uploaded(device_file(*m_device,
                                   QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/loop.lua")));
        QVERIFY(uploaded.open(QIODevice::ReadOnly));
        QCOMPARE(uploaded.readAll(), code.toUtf8());
        QTRY_VERIFY(m_client->is_script_running());
        // The last chunk the simulator received must match the client's start command for that
        // script name.
        QCOMPARE(m_device->state().value(QStringLiteral("last_chunk")).toString(),
                 DeviceClient::start_command(QStringLiteral("loop.lua")));

        // A second run while the first goes on uploads nothing.
        const DeviceResponse busy = m_client->run_script_content(QStringLiteral("print(1)"));
        // The busy run must fail with this exact text.
        QCOMPARE(busy.error, QStringLiteral("设备上有脚本正在运行，请先停止"));
        QVERIFY(!QFile::exists(device_file(
            *m_device, QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/QRVColorPicker-Temp.lua"))));

        QVERIFY(m_client->stop_script().success);
        QTRY_VERIFY(!m_client->is_script_running());
    }

    // Exercises encryption, syntax checking, file upload, content upload, device info, recycle,
    // the raw _post call and running a script by path.
    void the_other_endpoints()
    {
        start_device();
        const std::optional<QByteArray> encrypted = m_client->encrypt_script(QStringLiteral("x=1"));
        // The simulator does not encrypt, so its output is only checked for this fixed marker
        // prefix.
        QVERIFY(encrypted && encrypted->startsWith("QRVSIM-NOT-ENCRYPTED"));

        QCOMPARE(m_client->check_syntax(QStringLiteral("local a = 1")),
                 std::make_pair(true, QString()));
        const auto [passed, message] = m_client->check_syntax(QStringLiteral("local = 1"));
        QVERIFY(!passed);
        QVERIFY2(message.contains(QStringLiteral("script:1")), qPrintable(message));

        QTemporaryDir dir;
        QFile local(dir.filePath(QStringLiteral("res.png")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        // The payload holds CRLF and a double dash, and the byte comparison below checks that they
        // arrive unchanged.
        local.write("bytes\r\n--");
        local.close();
        QVERIFY(m_client->upload_file(local.fileName(), QStringLiteral("/sdcard/res.png")).success);
        QFile landed(device_file(*m_device, QStringLiteral("/sdcard/res.png")));
        QVERIFY(landed.open(QIODevice::ReadOnly));
        QCOMPARE(landed.readAll(), QByteArray("bytes\r\n--"));

        // Content uploaded through this call lands in the lua folder itself, one level above the
        // scripts folder.
        QVERIFY(m_client->_upload_content(QStringLiteral("y=2"), QStringLiteral("c.lua")).success);
        QVERIFY(QFile::exists(
            device_file(*m_device, QStringLiteral("/var/mobile/Media/7lumens/lua/c.lua"))));

        const DeviceResponse info = m_client->get_device_info();
        QVERIFY(info.success);
        // The device id sits in a "data" map nested inside the reply's top-level map.
        QCOMPARE(info.data.toMap().value(QStringLiteral("data")).toMap().value(
                     QStringLiteral("deviceid")),
                 QVariant(QStringLiteral("SIM-0000-0001")));
        QVERIFY(m_client->recycle_script().success);

        // Setting a Lua path to a file that does not exist still counts as a successful call.
        QVERIFY(m_client->_post(QStringLiteral("/setLuaPath"),
                                {{QStringLiteral("path"), QStringLiteral("/nope.lua")}})
                    .success);
        QVERIFY(m_client->run_script(QStringLiteral("/var/mobile/Media/7lumens/lua/c.lua")).success);
    }

    void injected_headers_bring_the_output_home()
    {
        start_device();
        NLogServer server(free_port_pair());
        QVERIFY(server.start());
        QSignalSpy logs(&server, &NLogServer::log_received);
        QSignalSpy prints(&server, &NLogServer::print_received);
        // The script is prefixed with both injection snippets, joined by a space, so that nLog and
        // print output reach this server.
        const QString header =
            server.get_nlog_injection_code(m_device->address(), m_device->http_port()) +
            QLatin1Char(' ') +
            server.get_print_injection_code(m_device->address(), m_device->http_port());
        QVERIFY(header.size() > 100);
        const DeviceResponse ran = m_client->run_script_content(
            QStringLiteral("nLog('hello', 42)\nprint('from print')\n"), QStringLiteral("inj.lua"),
            header);
        QVERIFY2(ran.success, qPrintable(ran.error));
        // The two nLog arguments arrive as a single string joined by a tab.
        QTRY_COMPARE_WITH_TIMEOUT(logs.size(), 1, 10000);
        QCOMPARE(logs.first().first().toString(), QStringLiteral("hello\t42"));
        QTRY_COMPARE_WITH_TIMEOUT(prints.size(), 1, 10000);
        QCOMPARE(prints.first().first().toString(), QStringLiteral("from print"));
        // After the script has finished, the simulator must have recorded no error from the
        // injected header.
        QVERIFY(m_device->wait_until_idle());
        QCOMPARE(m_device->state().value(QStringLiteral("last_error")).toString(), QString());
    }

    void faults_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("status");
        // An empty connect_error means a failed connect is expected to emit no error signal at
        // all.
        QTest::addColumn<QString>("connect_error");  // what connect says ("" for no signal)
        QTest::addColumn<QString>("call_error");     // what a generic call says (prefix)
        QTest::addColumn<QString>("syntax_message"); // check_syntax's text (prefix)
        // A stall ends in time-outs, so a reconnect reports a time-out and calls report a request
        // time-out.
        QTest::newRow("stall") << "stall" << 0 << "连接超时: " << "请求超时"
                               << "无法连接到设备: 请求超时";
        // A 503 answer is a reply, so the connect fails without emitting a signal and calls report
        // the HTTP status.
        QTest::newRow("status") << "status" << 503 << "" << "HTTP 503" << "请求失败";
        // Garbage is an answer, if a broken one: no second try, and the failure says what came.
        QTest::newRow("garbage") << "garbage" << 0 << "连接失败: 设备的回复不是有效的 HTTP" << ""
                                 << "无法连接到设备: ";
        QTest::newRow("close mid-reply") << "close" << 0 << "连接失败: " << "" << "无法连接到设备: ";
    }
    void faults()
    {
        QFETCH(QString, mode);
        QFETCH(int, status);
        QFETCH(QString, connect_error);
        QFETCH(QString, call_error);
        QFETCH(QString, syntax_message);
        start_device();
        m_client->set_timeouts(short_timeouts());
        // The fault stays active for every call that follows until it is set back to "none".
        QVERIFY(m_device->set_fault(mode, 0, status));
        const int slack_ms = 3000;
        QElapsedTimer clock;

        // Calls on a connected client: each ends, within its time-out, with a failure.
        clock.start();
        const DeviceResponse spawned = m_client->spawn_script(QStringLiteral("print(1)"));
        // With the shortened values this bound is 700 + 3000 = 3700 ms.
        QVERIFY(clock.elapsed() < short_timeouts().call + slack_ms);
        QVERIFY(!spawned.success);
        QVERIFY2(spawned.error.startsWith(call_error) && !spawned.error.isEmpty(),
                 qPrintable(spawned.error));
        clock.restart();
        QVERIFY(!m_client->is_script_running());
        QVERIFY(!m_client->get_screenshot());
        QVERIFY(!m_client->encrypt_script(QStringLiteral("x")));
        const auto [passed, message] = m_client->check_syntax(QStringLiteral("x=1"));
        QVERIFY(!passed);
        QVERIFY2(message.startsWith(syntax_message), qPrintable(message));
        QVERIFY(!m_client->run_script_content(QStringLiteral("print(1)")).success);
        const DeviceClient::Timeouts t = short_timeouts();
        // The bound is the sum of the time-outs of the calls above plus the slack: 500 + 700 + 900
        // + 600 + 2 × 700 + 500 + 3000 = 7600 ms.
        QVERIFY(clock.elapsed() < t.is_running + t.screenshot_read + t.encrypt + t.check_syntax +
                                      2 * t.call + t.is_running + slack_ms);
        QSignalSpy errors(m_client.get(), &DeviceClient::error_occurred);
        m_client->get_screenshot_async();
        // The async screenshot must emit exactly one error, within 700 + 3000 = 3700 ms.
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, t.screenshot_read + slack_ms);
        QCOMPARE(errors.first().first().toString(), QStringLiteral("获取截图失败"));

        // A new connect fails with the texts of its own.
        errors.clear();
        clock.restart();
        QVERIFY(!m_client->connect_to(m_device->address(), m_device->http_port()));
        // The bound allows the connect to spend two call time-outs: 2 × 700 + 3000 = 4400 ms.
        QVERIFY(clock.elapsed() < 2 * t.call + slack_ms);
        QVERIFY(!m_client->is_connected());
        if (connect_error.isEmpty()) {
            QCOMPARE(errors.size(), 0);
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().first().toString().startsWith(connect_error),
                     qPrintable(errors.first().first().toString()));
        }

        // The device recovers and so does the client.
        QVERIFY(m_device->set_fault(QStringLiteral("none")));
        // Once the fault is cleared, the same client must be able to connect again.
        QVERIFY(m_client->connect_to(m_device->address(), m_device->http_port()));
    }

    // Uses the client's default time-outs, unlike faults, so the measured wait shows how long a
    // real is_script_running call blocks on a stalled device.
    void a_stalled_device_is_given_up_within_the_real_time_outs()
    {
        start_device();
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!m_client->is_script_running());
        const qint64 waited = clock.elapsed();
        // The wait must reach at least 1800 ms and stay under 4000 ms.
        QVERIFY2(waited >= 1800 && waited < 4000, qPrintable(QString::number(waited)));
    }
};

// Creates main with a non-GUI application object, and the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDeviceLinkSim)
#include "test_device_link_sim.moc"
