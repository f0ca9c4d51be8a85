/*
 * Tests UDP device discovery end to end. They cover how parse_discovery_reply turns one datagram
 * into a DeviceInfo under either ReplyRule, how target lists are parsed and overridden from the
 * environment, and which default broadcast targets exist. They also drive DeviceFinder runs
 * against local UdpResponder peers. Each finder test aims a finder at one responder, spies on
 * device_found and discovery_finished, starts a run and waits for the finished signal. The first
 * argument of that signal carries the device list, in the order the replies arrived.
 */
#include "common/test_support.h"
#include "network/device_finder.h"
#include "network/discovery_reply.h"
#include "network/discovery_targets.h"
#include "network/peers/udp_responder.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Sender address passed to parse_discovery_reply. Every accepted row must report it back as
// device->ip, so the ip comes from the sender and never from the datagram text.
const QString SENDER = QStringLiteral("127.0.0.7");

// Builds a target from the responder's own bound address and port, so a run sends only to that
// local peer.
DiscoveryTarget target_of(const UdpResponder &peer)
{
    return DiscoveryTarget{peer.address(), peer.port()};
}

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test function. The finder tests later read QList<DeviceInfo> out of
    // signal arguments with value<>().
    void initTestCase()
    {
        test_support::isolate();
        register_device_types();
    }

    // Each row gives a datagram, the rule to parse it with, whether a device results, and the
    // fields expected if one does. When a reply names no port, the tests expect 46952. A port of
    // 70000 is rejected because it exceeds the 16-bit port range.
    void reply_parsing_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("any_text_is_device");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("device_id");

        QTest::newRow("full json") << QByteArray(R"({"port":47000,"name":"Pad","version":"2.1",)"
                                                 R"("deviceid":"A1"})")
                                   << false << true << 47000 << "Pad" << "2.1" << "A1";
        QTest::newRow("port and devname only")
            << QByteArray(R"({"port":46960,"devname":"Phone"})") << false << true << 46960
            << "Phone" << "" << "";
        // An empty "name" gives way to "devname", the version is read from "zeversion", and with
        // no port the 46952 default applies.
        QTest::newRow("empty name falls back to devname")
            << QByteArray(R"({"name":"","devname":"Backup","zeversion":"9"})") << false << true
            << 46952 << "Backup" << "9" << "";
        QTest::newRow("port as text") << QByteArray(R"({"port":"47001"})") << false << true
                                      << 47001 << "" << "" << "";
        QTest::newRow("port out of range") << QByteArray(R"({"port":70000})") << false << false
                                           << 0 << "" << "" << "";
        QTest::newRow("fractional port")
            << QByteArray(R"({"port":4695.5})") << false << false << 0 << "" << "" << "";
        // The blanks and newline around the text are trimmed before it is split at the colon into
        // word and port.
        QTest::newRow("word colon number") << QByteArray(" dev:47002 \n") << false << true
                                           << 47002 << "" << "" << "";
        // Under TEXT_PORT, a non-numeric port after the colon rejects the reply. The
        // ANY_TEXT_IS_DEVICE row with the same bytes accepts it with the default port instead.
        QTest::newRow("word colon word") << QByteArray("dev:abc") << false << false << 0 << ""
                                         << "" << "";
        // Text without a colon is accepted and gets the default port 46952.
        QTest::newRow("no colon") << QByteArray("hello") << false << true << 46952 << "" << ""
                                  << "";
        // JSON that parses to a number or an array is not an object, so it is treated as text
        // without a colon.
        QTest::newRow("json number is text") << QByteArray("42") << false << true << 46952 << ""
                                             << "" << "";
        QTest::newRow("json array is text")
            << QByteArray("[1,2]") << false << true << 46952 << "" << "" << "";
        // The explicit length of 6 keeps both high bytes, which are not valid UTF-8, so the reply
        // is rejected.
        QTest::newRow("not utf-8") << QByteArray("dev:\xff\xfe", 6) << false << false << 0 << ""
                                   << "" << "";
        QTest::newRow("blocking run: word colon word is a device")
            << QByteArray("dev:abc") << true << true << 46952 << "" << "" << "";
        QTest::newRow("blocking run: json object still read")
            << QByteArray(R"({"port":47003,"name":"X"})") << true << true << 47003 << "X" << ""
            << "";
    }
    // For rejected rows the test stops after the has_value check, so their port and text columns
    // are never compared.
    void reply_parsing()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, any_text_is_device);
        QFETCH(bool, accepted);
        const auto device = parse_discovery_reply(
            datagram, SENDER,
            any_text_is_device ? ReplyRule::ANY_TEXT_IS_DEVICE : ReplyRule::TEXT_PORT);
        QCOMPARE(device.has_value(), accepted);
        if (!accepted)
            return;
        QCOMPARE(device->ip, SENDER);
        QTEST(device->port, "port");
        QTEST(device->name, "name");
        QTEST(device->version, "version");
        QTEST(device->device_id, "device_id");
    }

    // A default DeviceInfo already carries port 46952. Without a name the text is "ip:port"; with
    // one it is "name (ip:port)".
    void display_text()
    {
        DeviceInfo device;
        device.ip = QStringLiteral("127.0.0.2");
        QCOMPARE(device.display_text(), QStringLiteral("127.0.0.2:46952"));
        device.name = QStringLiteral("Pad");
        device.port = 47000;
        QCOMPARE(device.display_text(), QStringLiteral("Pad (127.0.0.2:47000)"));
    }

    // Entries without a port get 46951, and repeated entries collapse to one. Blank entries are
    // dropped silently. Host names, port 0, a non-numeric port and IPv6 addresses land in
    // rejected, in input order.
    void target_list_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("rejected");
        QTest::newRow("two loopback addresses")
            << "127.0.0.2,127.0.0.3" << QStringList{"127.0.0.2:46951", "127.0.0.3:46951"}
            << QStringList{};
        QTest::newRow("port and blanks") << " 127.0.0.2:5000 , ,127.0.0.2:5000"
                                         << QStringList{"127.0.0.2:5000"} << QStringList{};
        QTest::newRow("bad entries skipped")
            << "host.example,127.0.0.4:0,127.0.0.5:x,::1,127.0.0.6"
            << QStringList{"127.0.0.6:46951"}
            << QStringList{"host.example", "127.0.0.4:0", "127.0.0.5:x", "::1"};
        QTest::newRow("empty") << "" << QStringList{} << QStringList{};
    }
    // Each parsed target is rendered as "address:port" so the result compares as a plain string
    // list.
    void target_list()
    {
        QFETCH(QString, text);
        QStringList rejected;
        QStringList got;
        for (const DiscoveryTarget &t : discovery_targets::parse(text, &rejected))
            got << t.address.toString() + QLatin1Char(':') + QString::number(t.port);
        QTEST(got, "targets");
        QTEST(rejected, "rejected");
    }

    // The environment is read again on each for_program call, so the second value takes effect. An
    // empty value still counts as set.
    void environment_replaces_the_whole_list()
    {
        qputenv(discovery_targets::ENVIRONMENT_VARIABLE, "127.0.0.9:4000");
        const QList<DiscoveryTarget> one = discovery_targets::for_program();
        qputenv(discovery_targets::ENVIRONMENT_VARIABLE, "");
        const QList<DiscoveryTarget> none = discovery_targets::for_program();
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().port, quint16(4000));
        // Set but empty means "send nowhere", never the list for real networks.
        QVERIFY(none.isEmpty());
    }

    // Checks that the three fixed subnet broadcasts are present on port 46951 and that
    // QHostAddress::Broadcast is absent.
    void defaults_hold_the_fixed_broadcasts_once()
    {
        // Only looked at, never sent to.
        const QList<DiscoveryTarget> targets = discovery_targets::defaults();
        for (const char *fixed : {"192.168.0.255", "10.0.1.255", "172.16.1.255"})
            QVERIFY(targets.contains(DiscoveryTarget{QHostAddress(QLatin1String(fixed)), 46951}));
        QVERIFY(!targets.contains(DiscoveryTarget{QHostAddress::Broadcast, 46951}));
        // indexOf returns the first match, so it equals i for every i only if no entry occurs
        // twice.
        for (qsizetype i = 0; i < targets.size(); ++i)
            QCOMPARE(targets.indexOf(targets[i]), i);
    }

    // The responder answers with three replies. "garbage:word" is refused under the finder's rule,
    // which leaves two devices.
    void run_reports_each_reply_then_finishes()
    {
        UdpResponder twice({R"({"port":47010,"devname":"A"})", "garbage:word", "B:47011"});
        DeviceFinder finder({target_of(twice)});
        QSignalSpy found(&finder, &DeviceFinder::device_found);
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        QElapsedTimer clock;
        clock.start();
        finder.start_discovery();
        QVERIFY(finder.is_running());
        finder.start_discovery(); // ignored while running
        QVERIFY(finished.wait(10000));
        QVERIFY(!finder.is_running());
        // The run waits out the quiet spell after the last reply.
        QVERIFY(clock.elapsed() >= DeviceFinder::RECEIVE_TIMEOUT_MS - 100);
        // Exactly one probe arrived, which shows the second start_discovery call sent nothing.
        QCOMPARE(twice.received(), QList<QByteArray>{"QUORVIA_DISCOVER"});
        QCOMPARE(found.size(), 2);
        // The list holds the devices in reply order. Their ip is the responder's loopback address,
        // taken from the datagram's sender.
        const auto devices = finished.first().first().value<QList<DeviceInfo>>();
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].port, 47010);
        QCOMPARE(devices[0].name, QStringLiteral("A"));
        QCOMPARE(devices[1].port, 47011);
        QCOMPARE(devices[0].ip, QStringLiteral("127.0.0.1"));
        QCOMPARE(finder.get_devices(), devices);
    }

    // The finder does not merge replies: two identical replies give two device_found signals.
    void a_device_answering_twice_is_reported_twice()
    {
        UdpResponder echo({"D:47020", "D:47020"});
        DeviceFinder finder({target_of(echo)});
        QSignalSpy found(&finder, &DeviceFinder::device_found);
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        finder.start_discovery();
        QVERIFY(finished.wait(10000));
        QCOMPARE(found.size(), 2);
    }

    // After stop_discovery, the finished signal comes well inside RECEIVE_TIMEOUT_MS and still
    // carries the device found before the stop. The finder then accepts a fresh start, whose
    // finished signal brings the spy to two entries.
    void stop_ends_the_wait_at_once()
    {
        UdpResponder one({"D:47030"});
        DeviceFinder finder({target_of(one)});
        QSignalSpy found(&finder, &DeviceFinder::device_found);
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        finder.start_discovery();
        QVERIFY(found.wait(5000));
        QElapsedTimer clock;
        clock.start();
        finder.stop_discovery();
        QVERIFY(finished.wait(2000));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(finished.first().first().value<QList<DeviceInfo>>().size(), 1);
        // A finished run can be followed by another.
        finder.start_discovery();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 2);
    }

    // The first reply is 1102 bytes, above the 1024 limit, and is dropped with the expected
    // warning. The next reply from the same peer still counts.
    void oversize_replies_are_refused()
    {
        UdpResponder big({QByteArray("X:") + QByteArray(1100, '1'), "Y:47040"});
        DeviceFinder finder({target_of(big)});
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("refused \\(limit 1024\\)")));
        finder.start_discovery();
        QVERIFY(finished.wait(10000));
        const auto devices = finished.first().first().value<QList<DeviceInfo>>();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().port, 47040);
    }

    // With no targets at all, a run still ends with discovery_finished and an empty list.
    void nothing_answers()
    {
        DeviceFinder finder(QList<DiscoveryTarget>{});
        QSignalSpy found(&finder, &DeviceFinder::device_found);
        QSignalSpy finished(&finder, &DeviceFinder::discovery_finished);
        finder.start_discovery();
        QVERIFY(finished.wait(10000));
        QCOMPARE(found.size(), 0);
        QVERIFY(finished.first().first().value<QList<DeviceInfo>>().isEmpty());
    }

    // The blocking call treats any text as a device. "not:a-port" is therefore accepted with port
    // 46952, ahead of the JSON reply, in arrival order.
    void blocking_run_takes_text_replies_as_devices()
    {
        UdpResponder peer({"not:a-port", R"({"port":47050})"});
        const QList<DeviceInfo> devices = discover_devices_sync(0.5, {{target_of(peer)}});
        QCOMPARE(devices.size(), 2);
        QCOMPARE(devices[0].port, 46952);
        QCOMPARE(devices[1].port, 47050);
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "test_discovery.moc"
