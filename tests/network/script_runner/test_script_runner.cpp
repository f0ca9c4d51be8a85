/*
 * Drives ScriptRunner against a SimulatedDevice through a DeviceClient. init gives each test a
 * fresh client, runner and relay, and cleanup tears them down in reverse order. Device faults
 * ("stall", "status") shape how the device answers, and QSignalSpy objects on the relay read what
 * the runner reports once it reaches the test thread. The tests cover running, stopping, uploading
 * and syntax checking, and check who answers, in what order and with which message.
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "network/script_runner.h"
#include "network/device_client.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// A script that keeps the simulated device busy until it is stopped.
const QString ENDLESS = QStringLiteral("while true do sys.msleep(20) end");

// Takes the oldest recorded emission out of the spy, so the next check sees the emission after it.
// Returns an empty list when the spy holds nothing.
QVariantList finished_args(QSignalSpy &spy)
{
    return spy.isEmpty() ? QVariantList() : spy.takeFirst();
}

} // namespace

// The runner reports from its workers; spies read what reaches this thread, as the window does.
class RunnerRelay : public QObject
{
    Q_OBJECT

public:
    // These are signal-to-signal connections to a relay in the test thread, so emissions from
    // worker threads are queued. They reach the spies only when this thread processes events, as
    // the QTRY macros do.
    explicit RunnerRelay(ScriptRunner &runner)
    {
        connect(&runner, &ScriptRunner::script_started, this, &RunnerRelay::script_started);
        connect(&runner, &ScriptRunner::script_finished, this, &RunnerRelay::script_finished);
        connect(&runner, &ScriptRunner::script_output, this, &RunnerRelay::script_output);
        connect(&runner, &ScriptRunner::syntax_check_result, this,
                &RunnerRelay::syntax_check_result);
    }

Q_SIGNALS:
    void script_started(const QString &name);
    void script_finished(const QString &name, bool success, const QString &message);
    void script_output(const QString &text);
    void syntax_check_result(bool passed, const QString &message);
};

class TestScriptRunner : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatedDevice> m_device;
    std::unique_ptr<DeviceClient> m_client;
    std::unique_ptr<ScriptRunner> m_runner;
    std::unique_ptr<RunnerRelay> m_relay;

    // Each test that needs a device makes a new one; tests that skip this call exercise the
    // not-connected paths.
    void start_device()
    {
        m_device = std::make_unique<SimulatedDevice>();
        QVERIFY2(m_device->is_ready(), qPrintable(m_device->error()));
        QVERIFY(m_client->connect_to(m_device->address(), m_device->http_port()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Runs once, before all tests.
        register_device_types();
    }

    void init()
    {
        m_client = std::make_unique<DeviceClient>();
        // The runner holds a reference to the client, so the client has to exist first.
        m_runner = std::make_unique<ScriptRunner>(*m_client);
        m_relay = std::make_unique<RunnerRelay>(*m_runner);
    }

    void cleanup()
    {
        // Reverse order: the relay goes before the runner it listens to, the runner before the
        // client it uses, and the device last.
        m_relay.reset();
        m_runner.reset();
        m_client.reset();
        m_device.reset();
    }

    void runs_need_a_device()
    {
        QSignalSpy started(m_relay.get(), &RunnerRelay::script_started);
        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        // With no device the refusal arrives before run_script returns, so the spy is read without
        // waiting and started never fires.
        m_runner->run_script(QStringLiteral("print(1)"), QStringLiteral("a.lua"));
        QCOMPARE(started.size(), 0);
        QCOMPARE(finished_args(finished),
                 (QVariantList{QStringLiteral("a.lua"), false, QStringLiteral("未连接到设备")}));
        QVERIFY(!m_runner->is_running());
        // Nothing to stop without a device: no request, no signal.
        QSignalSpy output(m_relay.get(), &RunnerRelay::script_output);
        m_runner->stop_script();
        // Lets any queued work end before the counts are checked.
        QVERIFY(m_runner->wait_for_idle(5000));
        QCOMPARE(finished.size() + output.size(), 0);
    }

    void untitled_text_runs_on_the_device()
    {
        start_device();
        QSignalSpy started(m_relay.get(), &RunnerRelay::script_started);
        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        const QString script = QStringLiteral("-- line 1\nprint('ran')\n");
        // An empty name runs the script as UNTITLED; the third argument is the header placed in
        // front of the start call.
        m_runner->run_script(script, QString(), QStringLiteral("HEADER_MARK = 1"));
        // started arrives at once, and is_running stays true until the device answers.
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().first().toString(), ScriptRunner::UNTITLED);
        QVERIFY(m_runner->is_running());
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished_args(finished),
                 (QVariantList{ScriptRunner::UNTITLED, true, QStringLiteral("脚本已启动")}));
        QVERIFY(!m_runner->is_running());
        // Uploaded unchanged under the client's temporary name, started behind the header.
        QFile uploaded(m_device->home() +
                       QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/") +
                       DeviceClient::TEMP_SCRIPT_NAME);
        QVERIFY(uploaded.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(uploaded.readAll()), script);
        const QString chunk = m_device->state().value(QStringLiteral("last_chunk")).toString();
        // The chunk sent to the device begins with the header and a short sleep, and ends by
        // naming the temporary file.
        QVERIFY2(chunk.startsWith(QStringLiteral("HEADER_MARK = 1 sys.msleep(1) ")),
                 qPrintable(chunk));
        QVERIFY(chunk.endsWith(DeviceClient::TEMP_SCRIPT_NAME + QStringLiteral("\")")));
    }

    void one_start_at_a_time()
    {
        start_device();
        // The device holds the first start long enough for a second to come in meanwhile.
        QVERIFY(m_device->set_fault(QStringLiteral("stall"), 1500));
        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        m_runner->run_script(QStringLiteral("print(1)"), QStringLiteral("first.lua"));
        // The runner refuses this second start at once because the first is still waiting.
        // finished_args removes that emission, so the count below refers to the first start.
        m_runner->run_script(QStringLiteral("print(2)"), QStringLiteral("second.lua"));
        QCOMPARE(finished_args(finished), (QVariantList{QStringLiteral("second.lua"), false,
                                                        QStringLiteral("已有脚本在运行")}));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished.first().at(0).toString(), QStringLiteral("first.lua"));
        // Clears the fault before the next starts.
        QVERIFY(m_device->reset());

        // Once answered a new start is accepted; the device refuses it while its script runs.
        m_runner->run_script(ENDLESS, QStringLiteral("endless.lua"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 15000);
        // finished only says the start was answered; the device's running flag shows the script is
        // actually going.
        QTRY_VERIFY_WITH_TIMEOUT(m_device->state().value(QStringLiteral("running")).toBool(),
                                 5000);
        // The runner is free again, so this refusal comes from the device.
        m_runner->run_script(QStringLiteral("print(3)"), QStringLiteral("third.lua"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 15000);
        QCOMPARE(finished.last(), (QVariantList{QStringLiteral("third.lua"), false,
                                                QStringLiteral("设备上有脚本正在运行，请先停止")}));

        m_runner->stop_script();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 4, 15000);
        // A stop with no start on its way reports under the name "script".
        QCOMPARE(finished.last(),
                 (QVariantList{QStringLiteral("script"), true, QStringLiteral("脚本已停止")}));
        QVERIFY(m_device->wait_until_idle());
    }

    void a_failed_stop_is_output()
    {
        start_device();
        // With a status fault of 500, the stop call gets an HTTP 500.
        QVERIFY(m_device->set_fault(QStringLiteral("status"), 0, 500));
        QSignalSpy output(m_relay.get(), &RunnerRelay::script_output);
        m_runner->stop_script();
        // A failed stop is reported as output, not as a finished signal.
        QTRY_COMPARE_WITH_TIMEOUT(output.size(), 1, 15000);
        QCOMPARE(output.first().first().toString(), QStringLiteral("停止失败: HTTP 500"));

        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        // The fault is still set, so the run fails too, with a non-empty message.
        m_runner->run_script(QStringLiteral("print(1)"), QStringLiteral("x.lua"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QVERIFY(!finished.first().at(2).toString().isEmpty());
    }

    // The start waits on a slow device when the stop comes: the script never starts.
    void a_stop_cancels_a_start_on_its_way()
    {
        start_device();
        QVERIFY(m_device->set_fault(QStringLiteral("stall"), 1500));
        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        QSignalSpy output(m_relay.get(), &RunnerRelay::script_output);
        m_runner->run_script(QStringLiteral("nLog('should never run')"), QStringLiteral("late.lua"));
        // Issued while the stalled start is still waiting for the device.
        m_runner->stop_script();
        QVERIFY(m_runner->wait_for_idle(20000));
        // Delivers queued relay signals before the spies are counted.
        QCoreApplication::processEvents();
        QVERIFY(m_device->reset());
        // A spawned count of 0 shows the device never started the script.
        QCOMPARE(m_device->state().value(QStringLiteral("spawned")).toInt(), 0);
        // One outcome, the stop's, and it is true: nothing runs.
        QCOMPARE(output.size(), 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first(),
                 (QVariantList{QStringLiteral("late.lua"), true, QStringLiteral("脚本已停止")}));
        QVERIFY(!m_runner->is_running());
    }

    // The spawn is out when the stop comes: the stop waits for it and stops the script after.
    void a_stop_after_the_spawn_stops_the_script()
    {
        start_device();
        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        // ENDLESS keeps the device busy, so the stop has a running script to stop.
        m_runner->run_script(ENDLESS, QStringLiteral("endless.lua"));
        // The spawn is the third call; once the device runs the script it is out.
        QTRY_VERIFY_WITH_TIMEOUT(m_device->state().value(QStringLiteral("running")).toBool(),
                                 15000);
        m_runner->stop_script();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 15000);
        // The start's answer first, then the stop's (named after the start when it was still
        // on its way, else "script").
        QCOMPARE(finished.at(0).at(2).toString(), QStringLiteral("脚本已启动"));
        // mid(1) skips the name, which depends on whether the start was still on its way.
        QCOMPARE(finished.at(1).mid(1), (QVariantList{true, QStringLiteral("脚本已停止")}));
        QVERIFY(m_device->wait_until_idle());
    }

    // A check answers while every device call waits on a device that never answers.
    void a_syntax_check_does_not_wait_for_the_device()
    {
        start_device();
        // A stall with no duration, together with calls that time out after 8000 ms.
        QVERIFY(m_device->set_fault(QStringLiteral("stall")));
        DeviceClient::Timeouts slow;
        slow.call = 8000;
        m_client->set_timeouts(slow);
        QSignalSpy output(m_relay.get(), &RunnerRelay::script_output);
        QSignalSpy result(m_relay.get(), &RunnerRelay::syntax_check_result);
        // Six stops are sent, each waiting on the stalled device.
        for (int i = 0; i < 6; ++i)
            m_runner->stop_script();
        m_runner->syntax_check(QStringLiteral("return 1"));
        QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, 20000);
        // Every stop still waits on the device.
        QCOMPARE(output.size(), 0);
        QCOMPARE(result.first().at(0).toBool(), true);
        // Lets the pending stops end before cleanup tears the runner down.
        QVERIFY(m_runner->wait_for_idle(30000));
    }

    void device_files_upload_and_run()
    {
        start_device();
        QSignalSpy finished(m_relay.get(), &RunnerRelay::script_finished);
        const QString remote = QStringLiteral("/var/mobile/Media/7lumens/lua/scripts/up.lua");
        // The finished signal is named after the remote path, and the file lands at that path
        // under the device's home.
        m_runner->upload_and_run(QStringLiteral("nLog('uploaded')"), remote);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished_args(finished),
                 (QVariantList{remote, true, QStringLiteral("脚本已启动")}));
        QVERIFY(QFile::exists(m_device->home() + remote));
        QVERIFY(m_device->wait_until_idle());

        // Runs the file already on the device, without uploading it again.
        m_runner->run_script_file(remote);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished_args(finished).at(1).toBool(), true);
        QVERIFY(m_device->wait_until_idle());

        // A status fault of 503 makes the upload fail, and that failure is reported as the
        // finished message.
        QVERIFY(m_device->set_fault(QStringLiteral("status"), 0, 503));
        m_runner->upload_and_run(QStringLiteral("print(1)"), remote);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
        QCOMPARE(finished_args(finished).at(2).toString(), QStringLiteral("上传失败: HTTP 503"));
    }

    void syntax_is_checked_locally_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << QStringLiteral("local a = 1\nreturn a") << true
                               << QStringLiteral("语法正确");
        QTest::newRow("unfinished block") << QStringLiteral("if x then\n  y()\n") << false
                                          << QStringLiteral(":3:");
        QTest::newRow("stray symbol") << QStringLiteral("local = 2") << false
                                      << QStringLiteral(":1:");
    }

    void syntax_is_checked_locally()
    {
        QFETCH(QString, code);
        QFETCH(bool, passed);
        QFETCH(QString, message);
        QSignalSpy result(m_relay.get(), &RunnerRelay::syntax_check_result);
        // No start_device is called, so the check runs with no device at all.
        m_runner->syntax_check(code);
        QTRY_COMPARE_WITH_TIMEOUT(result.size(), 1, 10000);
        QCOMPARE(result.first().at(0).toBool(), passed);
        QVERIFY2(result.first().at(1).toString().contains(message),
                 qPrintable(result.first().at(1).toString()));
    }
};

// Uses a QCoreApplication without a GUI.
QTEST_GUILESS_MAIN(TestScriptRunner)
#include "test_script_runner.moc"
