#include "common/simulated_device.h"
#include "common/test_support.h"
#include "network/device_client.h"
#include "ui/main_window.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/dialogs/devices_dialog.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/device_coordinator.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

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
        QCOMPARE(listed, QStringList{QStringLiteral("Desk Sim")});
        QVERIFY(get_device_client().is_connected());
        QCOMPARE(get_device_client().device()->ip, device.address());
        QVERIFY(window.log_panel()->shown_text().contains(
            QStringLiteral("已连接: %1:46952").arg(device.address())));
        get_device_client().disconnect();
        qputenv("QRV_DISCOVERY_TARGETS", "");
    }
};

QTEST_MAIN(TestDeviceWiring)
#include "test_device_wiring.moc"
