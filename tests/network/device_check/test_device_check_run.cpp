/*
 * Tests DeviceCheckRun against a SimulatedDevice that serves two prepared screenshots in turn.
 * Each on-device verdict is compared with the verdict the desk-side CheckSuite reaches on the
 * screenshot that came back. The fixture builds, in order, the simulator, a DeviceClient on its
 * HTTP port, a SyslogClient on its log stream and the run. It forwards every log signal to
 * on_log_line so the run hears the device's report, and teardown resets these in reverse. Further
 * cases cover device errors, a busy device, a report that never arrives, the parsing of report
 * lines and a client with no device.
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"
#include "core/screen_match/check_snippet.h"
#include "core/screen_match/check_suite.h"
#include "core/screen_match/device_check_chunk.h"
#include "core/screen_match/screenshot_files.h"
#include "network/device_check_run.h"
#include "network/device_client.h"
#include "network/syslog_client.h"

#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace screen_match;
using Outcome = CheckVerdict::Outcome;

// Lets Outcome travel in the finished signal's arguments, so QSignalSpy can store it and value<>
// can read it back.
Q_DECLARE_METATYPE(DeviceCheckRun::Outcome)

namespace {

QByteArray screen_with_red_at(int x, int y)
{
    // A 40x30 dark screen with a red pixel at (x, y) and a green one just to its right, the pair
    // the find_color check looks for. x + 1 must stay below 40.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x20, 0x20));
    image.setPixel(x, y, 0xFFFF0000);
    image.setPixel(x + 1, y, 0xFF00FF00);
    return image_ops::image_to_png_bytes(image);
}

// Runs the same check body on the desk. A body the suite rejects comes back as an ERROR verdict
// carrying the add error. Otherwise the suite is bound to the decoded screenshot and run.
CheckVerdict desk_verdict(const QByteArray &body, const QByteArray &screenshot)
{
    CheckSuite suite;
    QString error;
    if (!suite.add_check(QStringLiteral("c"), body, &error))
        return {Outcome::ERROR, {}, error, 0};
    suite.bind(decode_image(screenshot).image);
    return suite.run(0).verdict;
}

} // namespace

class TestDeviceCheckRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<DeviceClient> m_client;
    std::unique_ptr<SyslogClient> m_stream;
    std::unique_ptr<DeviceCheckRun> m_run;

    // Starts one check and waits up to 30 s for finished. A refused start or a time-out returns a
    // default-constructed Outcome, and the callers' checks on it then fail.
    DeviceCheckRun::Outcome run_check(const QString &code)
    {
        QSignalSpy finished(m_run.get(), &DeviceCheckRun::finished);
        if (!m_run->start(check_snippet::to_body(code)))
            return {};
        if (!finished.wait(30000))
            return {};
        return finished.first().first().value<DeviceCheckRun::Outcome>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Registered at run time so the queued signal and the spy can carry the Outcome type.
        qRegisterMetaType<DeviceCheckRun::Outcome>();
        const QString shots = test_support::temp_root() + QStringLiteral("/shots");
        QVERIFY(test_support::write_file(shots + QStringLiteral("/1.png"), screen_with_red_at(5, 7)));
        QVERIFY(test_support::write_file(shots + QStringLiteral("/2.png"), screen_with_red_at(30, 2)));
        // The simulator is pointed at the directory holding 1.png and 2.png, which it serves in
        // turn as its screen.
        m_device = std::make_unique<SimulatedDevice>(QStringList{QStringLiteral("--screenshot"), shots});
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        m_client = std::make_unique<DeviceClient>();
        QVERIFY(m_client->connect_to(m_device->address(), m_device->http_port()));
        m_stream = std::make_unique<SyslogClient>();
        QSignalSpy connected(m_stream.get(), &SyslogClient::connected);
        m_stream->connect_to_device(m_device->address());
        QVERIFY(connected.wait(10000));
        // The run is built on m_client and makes its device calls through it.
        m_run = std::make_unique<DeviceCheckRun>(*m_client);
        // All three log signals are forwarded, so the report line reaches the run whichever stream
        // carries it. The signal's second string is ignored.
        for (auto signal : {&SyslogClient::nlog_received, &SyslogClient::print_received,
                            &SyslogClient::syslog_received}) {
            connect(m_stream.get(), signal, m_run.get(),
                    [this](const QString &message, const QString &) { m_run->on_log_line(message); });
        }
    }

    void cleanupTestCase()
    {
        // Reset in reverse of creation, because the run was built on the client and both clients
        // talk to the simulator.
        m_run.reset();
        m_stream.reset();
        m_client.reset();
        m_device.reset();
    }

    // The simulator's screen is the screenshot it served last: the device and the desk agree on
    // each of the screens it shows in turn.
    void device_and_desk_agree_on_each_screen()
    {
        // Red at offset (0,0) and green at (1,0), at similarity 95. On screen 1 this should match
        // at (5,7) and on screen 2 at (30,2).
        const QString code = QStringLiteral("x, y = screen.find_color({{0, 0, 0xFF0000}, {1, 0, 0x00FF00}}, 95)");
        QList<QPointF> seen;
        for (int i = 0; i < 2; ++i) {
            const DeviceCheckRun::Outcome outcome = run_check(code);
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            QVERIFY(!outcome.screenshot.isEmpty());
            const CheckVerdict desk = desk_verdict(check_snippet::to_body(code), outcome.screenshot);
            QCOMPARE(int(outcome.verdict.outcome), int(Outcome::MATCH));
            // The desk's verdict is rebuilt with its fourth field set to 0 before the comparison.
            QCOMPARE(outcome.verdict, CheckVerdict({desk.outcome, desk.position, desk.error, 0}));
            seen.append(*outcome.verdict.position);
            // Each run waits for the device to go idle, so the next run does not find a script
            // still running.
            QVERIFY(m_device->wait_until_idle());
        }
        QCOMPARE(seen, (QList<QPointF>{QPointF(5, 7), QPointF(30, 2)}));

        // Pixel (0,0) is the dark fill on both screens, never red, so this check must come back
        // NO_MATCH while the run itself still succeeds.
        const DeviceCheckRun::Outcome miss = run_check(QStringLiteral("screen.is_colors({{0, 0, 0xFF0000}})"));
        QVERIFY2(miss.ok, qPrintable(miss.error));
        QCOMPARE(int(miss.verdict.outcome), int(Outcome::NO_MATCH));
        QVERIFY(m_device->wait_until_idle());
    }

    void device_errors_come_back_as_errors()
    {
        // A Lua error on the device still completes the run, so ok holds, but the verdict is ERROR
        // and carries the error's text.
        const DeviceCheckRun::Outcome failed = run_check(QStringLiteral("error('on the device')"));
        QVERIFY2(failed.ok, qPrintable(failed.error));
        QCOMPARE(int(failed.verdict.outcome), int(Outcome::ERROR));
        QVERIFY(failed.verdict.error.contains(QStringLiteral("on the device")));
        QVERIFY(m_device->wait_until_idle());
    }

    void a_busy_device_is_not_disturbed()
    {
        // Leaves an endless script running, so the run must refuse with the busy message. The
        // script is stopped afterwards so later cases find the device idle.
        QCOMPARE(m_client->spawn_script(QStringLiteral("while true do sys.msleep(50) end")).success, true);
        const DeviceCheckRun::Outcome busy = run_check(QStringLiteral("true"));
        QVERIFY(!busy.ok);
        QVERIFY2(busy.error.contains(QStringLiteral("正在运行")), qPrintable(busy.error));
        m_client->stop_script();
        QVERIFY(m_device->wait_until_idle());
    }

    void no_report_ends_at_the_time_out()
    {
        // A run that hears nothing of the device's log.
        DeviceCheckRun deaf(*m_client);
        // This run gets no log forwarding, so only its 1.5 s report time-out can end it.
        deaf.set_report_timeout_ms(1500);
        QSignalSpy finished(&deaf, &DeviceCheckRun::finished);
        QVERIFY(deaf.start("return true"));
        QVERIFY(finished.wait(20000));
        const auto silent = finished.first().first().value<DeviceCheckRun::Outcome>();
        QVERIFY(!silent.ok);
        QVERIFY2(silent.error.contains(QStringLiteral("没有回报")), qPrintable(silent.error));
        // The screenshot it took is kept, so the desk can still check that screen.
        QVERIFY(!silent.screenshot.isEmpty());
        // The time-out ends the run exactly once; finished is not emitted again.
        QCOMPARE(finished.count(), 1);
        QVERIFY(m_device->wait_until_idle());
    }

    void reports_are_read_only_when_they_are_whole_data()
    {
        // A report is bar-separated fields after the QRVCHECK marker, and text before the marker
        // is allowed. The last field may itself contain bars. A line with too few fields or an
        // unknown state is no report.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("report");
        QTest::newRow("match") << "QRVCHECK|t|ok|boolean|true|other||" << true;
        QTest::newRow("with prefix") << "[12:00] QRVCHECK|t|ok|number|3|number|4|" << true;
        QTest::newRow("error with bars") << "QRVCHECK|t|error|other||other||a|b" << true;
        QTest::newRow("cut short") << "QRVCHECK|t|ok|number|3" << false;
        QTest::newRow("unknown state") << "QRVCHECK|t|maybe|other||other||" << false;
        QTest::newRow("other line") << "hello" << false;
    }
    void reports_are_read_only_when_they_are_whole()
    {
        QFETCH(QString, line);
        QFETCH(bool, report);
        const auto parsed = device_check_chunk::parse(line);
        QCOMPARE(parsed.has_value(), report);
        // Only the rows carrying these fields check them: the error row's trailing a|b is kept
        // whole, and number|3|number|4 becomes position (3,4).
        if (parsed && line.contains(QLatin1String("a|b")))
            QCOMPARE(parsed->verdict.error, QStringLiteral("a|b"));
        if (parsed && line.contains(QLatin1String("number|3|number|4")))
            QCOMPARE(parsed->verdict.position, std::optional<QPointF>(QPointF(3, 4)));
    }

    void without_a_device_it_says_so()
    {
        // A client that never connected. The first start is accepted and finishes with the
        // not-connected error, and a second start while that one is pending is refused.
        DeviceClient offline;
        DeviceCheckRun run(offline);
        QSignalSpy finished(&run, &DeviceCheckRun::finished);
        QVERIFY(run.start("return true"));
        QVERIFY(!run.start("return true")); // one at a time
        QVERIFY(finished.wait(5000));
        const auto outcome = finished.first().first().value<DeviceCheckRun::Outcome>();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.error, QStringLiteral("请先连接设备"));
        QCOMPARE(finished.count(), 1);
    }
};

// No widgets are needed, so the test runs under a core application.
QTEST_GUILESS_MAIN(TestDeviceCheckRun)
#include "test_device_check_run.moc"
