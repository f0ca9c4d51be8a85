/*
 * Tests how MainWindow and its DeviceCoordinator drive the device and syslog clients. It runs them
 * against a HostilePeer that reads requests and never answers, and against SimulatedDevice
 * instances. Each test builds its own window, but the clients come from get_device_client() and
 * get_syslog_client() rather than from the window, so cleanup disconnects both after every test.
 * The devices dialog is modal, so it is closed or driven from timers, a poll loop or the
 * devices_dialog_opened handler, all of which run while the click is still inside it.
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "network/device_client.h"
#include "network/peers/hostile_peer.h"
#include "network/syslog_client.h"
#include "ui/main_window.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/dialogs/devices_dialog.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/device_coordinator.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QLabel>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Returns the first push button under the toolbar whose text matches exactly, or nullptr when none
// does.
QPushButton *toolbar_button(MainWindow &window, const QString &text)
{
    for (QPushButton *button : window.toolbar()->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Calls step every 50 ms until it answers true or the time runs out.
void poll(const std::function<bool()> &step, int remaining_ms)
{
    // Each round arms one single-shot timer, and returning true ends the chain. With 20000 ms the
    // step runs at 20000, 19950, and so on down to 0 remaining, so at most 401 times over about 20
    // s. step is copied into each timer, but whatever it captures by reference must outlive the
    // chain.
    QTimer::singleShot(50, [step, remaining_ms] {
        if (!step() && remaining_ms > 0)
            poll(step, remaining_ms - 50);
    });
}

} // namespace

class TestDeviceWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void cleanup()
    {
        // Runs after every test function, so a connection left by one test does not reach the
        // next.
        get_device_client().disconnect();
        get_syslog_client().disconnect();
    }

    // A device slow to answer the client holds nothing up: the handler returns while the
    // request waits on the device, and the connect can still be given up.
    void connecting_never_waits_on_the_window()
    {
        // Every request is read and left pending, so the client stays mid-connect for as long as
        // the test wants.
        HostilePeer slow([](HostilePeer &, QTcpSocket *, const QByteArray &, const QByteArray &) {
            // Read and never answered.
        });
        MainWindow window;
        // Returns while /deviceid is still unanswered; the wait below only sees the request arrive
        // at the peer.
        window.devices()->on_device_connected(QStringLiteral("127.0.0.1"), slow.serverPort());
        QTRY_COMPARE_WITH_TIMEOUT(slow.requests("/deviceid"), 1, 5000);
        QCOMPARE(slow.open_connections(), 1);
        QVERIFY(get_device_client().is_connecting());
        QVERIFY(!get_device_client().is_connected());
        // Giving up must close the peer's socket and leave both the client and the status bar
        // disconnected.
        get_device_client().cancel_connect();
        QTRY_COMPARE(slow.open_connections(), 0);
        QVERIFY(!get_device_client().is_connected());
        QVERIFY(!window.main_status_bar()->is_connected());
    }

    // Stopped, then started again where it was: the window connects again by itself.
    void a_lost_device_that_comes_back_is_connected_again()
    {
        // Held by pointer so the device can be destroyed mid-test and a new one started at the
        // same address.
        auto device = std::make_unique<SimulatedDevice>();
        QVERIFY2(device->is_ready(), qPrintable(device->error()));
        const QString address = device->address();
        MainWindow window;
        window.show();
        window.devices()->on_device_connected(address, device->http_port());
        QTRY_VERIFY_WITH_TIMEOUT(window.main_status_bar()->is_connected(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(get_syslog_client().is_connected(), 10000);
        // Armed only after the first connection is complete, so back counts the reconnection
        // alone.
        QSignalSpy back(window.devices(), &DeviceCoordinator::device_back);

        device.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!window.main_status_bar()->is_connected(), 15000);
        QVERIFY(window.log_panel()->shown_text().contains(QStringLiteral("设备连接已断开")));
        // Gone for a few rounds of asking.
        QTest::qWait(2 * DeviceCoordinator::RECONNECT_INTERVAL_MS);
        // No device_back while nothing listens at the address, even after two retry intervals.
        QCOMPARE(back.size(), 0);

        // Same address as before, so the coordinator's retries reach the new process.
        device = std::make_unique<SimulatedDevice>(QStringList{QStringLiteral("--address"), address});
        QVERIFY2(device->is_ready(), qPrintable(device->error()));
        QTRY_COMPARE_WITH_TIMEOUT(back.size(), 1, 15000);
        QVERIFY(window.log_panel()->shown_text().contains(QStringLiteral("设备已重新连接")));
        QVERIFY(window.main_status_bar()->is_connected());
        QCOMPARE(window.main_status_bar()->connection_label()->text(), QStringLiteral("● ") + address);
        QVERIFY(get_device_client().is_connected());
        QTRY_VERIFY_WITH_TIMEOUT(get_syslog_client().is_connected(), 10000);
        // The line reaching the log panel shows the syslog side came back too, not just the device
        // client.
        QVERIFY(device->send_log(R"({"type":"nlog","message":"back again"})"));
        QTRY_VERIFY_WITH_TIMEOUT(window.log_panel()->shown_text().contains(QStringLiteral("back again")),
                                 10000);
    }

    void the_connection_label_opens_the_devices_dialog()
    {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int opened = 0;
        connect(window.devices(), &DeviceCoordinator::devices_dialog_opened, this,
                [&opened](QWidget *dialog) {
                    ++opened;
                    // Queued with the dialog as context, so the reject is dropped if the dialog is
                    // destroyed first. opened is read right after the click, so the count proves
                    // the click itself opened the dialog once.
                    QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog *>(dialog)->reject(); });
                });
        QLabel *label = window.main_status_bar()->connection_label();
        QCOMPARE(label->text(), QStringLiteral("● 未连接"));
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(opened, 1);
    }

    void devices_button_finds_and_connects_a_device()
    {
        SimulatedDevice device({QStringLiteral("--name"), QStringLiteral("Desk Sim")});
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        // The program's own discovery list, pointed at the simulated device only.
        qputenv("QRV_DISCOVERY_TARGETS", device.address().toUtf8());
        MainWindow window;
        window.show();

        QPointer<DevicesDialog> dialog;
        connect(window.devices(), &DeviceCoordinator::devices_dialog_opened, this,
                [&dialog](QWidget *opened) { dialog = qobject_cast<DevicesDialog *>(opened); });
        QStringList listed;
        bool gave_up = false;
        // Started before the click, which stays inside the modal dialog. The step waits for a
        // dialog that is not busy and has rows, records every row's first column, connects, and
        // returns true to stop.
        poll(
            [&] {
                if (!dialog || dialog->is_busy() || dialog->table()->rowCount() == 0)
                    return false;
                for (int row = 0; row < dialog->table()->rowCount(); ++row)
                    listed << dialog->table()->item(row, 0)->text();
                dialog->connect_device();
                return true;
            },
            20000);
        // Whatever happens, the modal dialog does not outlive the test.
        QTimer::singleShot(30000, [&] {
            if (dialog) {
                gave_up = true;
                dialog->reject();
            }
        });
        QTest::mouseClick(toolbar_button(window, QStringLiteral("设备")), Qt::LeftButton);
        // The click returns once the dialog has closed.
        QVERIFY(!gave_up);
        QVERIFY(!dialog);
        // A single row with the simulated name shows discovery scanned only the address in
        // QRV_DISCOVERY_TARGETS.
        QCOMPARE(listed, QStringList{QStringLiteral("Desk Sim")});
        QVERIFY(get_device_client().is_connected());
        QCOMPARE(get_device_client().device()->ip, device.address());
        QVERIFY(window.log_panel()->shown_text().contains(
            QStringLiteral("已连接: %1:46952").arg(device.address())));
        get_device_client().disconnect();
        // Overwritten so later tests in this process do not scan this device's address.
        qputenv("QRV_DISCOVERY_TARGETS", "");
    }
};

QTEST_MAIN(TestDeviceWiring)
#include "test_device_wiring.moc"
