/*
 * Drives the device dialog against simulated devices and a hostile peer, checking the layout and
 * saved address, the connect flow with its busy, cancel and failure states, discovery refresh and
 * sorting, row selection and double-click, that refresh and connect exclude each other, and that
 * text from the network is escaped and cut. Every dialog comes from make_dialog with explicit
 * discovery targets, so refreshes only reach the devices given, and wait_idle waits out the first
 * refresh. init clears the config before each test, and cleanup disconnects the program-wide
 * client a dialog may have connected. Modal boxes are read and closed by close_next_box, which is
 * armed before the call that opens the box.
 */
#include "common/simulated_device.h"
#include "common/test_support.h"
#include "core/config.h"
#include "core/display_text.h"
#include "network/device_client.h"
#include "network/peers/hostile_peer.h"
#include "ui/modules/dialogs/devices_dialog.h"
#include "ui/widgets/ip_address_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Closes the next modal box once it shows and hands back its title and label texts.
void close_next_box(QStringList *texts)
{
    // Fires on a zero-delay timer; if no modal box is up yet, or the active modal is the devices
    // dialog itself, it reschedules itself and so keeps polling on each pass of the event loop
    // until another modal appears. Arm it before the action that opens the box, because a box run
    // modally from inside that action blocks until this timer closes it.
    QTimer::singleShot(0, [texts] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || qobject_cast<DevicesDialog *>(box)) {
            close_next_box(texts);
            return;
        }
        *texts << box->windowTitle();
        // The title goes first, so tests read it with value(0) and look for the message among the
        // label texts that follow.
        for (const QLabel *label : box->findChildren<QLabel *>())
            *texts << label->text();
        box->close();
    });
}

// Points discovery at one simulated device, its address on the standard discovery port, so a
// refresh finds only that device.
DiscoveryTarget target_of(const SimulatedDevice &device)
{
    return DiscoveryTarget{QHostAddress(device.address()), DiscoveryTarget::DISCOVERY_PORT};
}

// Returns the texts of one column from top to bottom; each row must have an item in that column.
QStringList column(const QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

} // namespace

class TestDevicesDialog : public QObject
{
    Q_OBJECT

    // A dialog whose refreshes go to the given devices only, shown (which starts the first
    // refresh) when asked.
    std::unique_ptr<DevicesDialog> make_dialog(const QList<DiscoveryTarget> &targets, bool show)
    {
        // Targets are set before show, because showing starts the first refresh, which must
        // already use them; an empty list means a refresh reaches no device.
        auto dialog = std::make_unique<DevicesDialog>();
        dialog->set_discovery_targets(targets);
        if (show)
            dialog->show();
        return dialog;
    }

    static bool wait_idle(const DevicesDialog &dialog, int timeout_ms = 10000)
    {
        // Sleeps past the dialog's delay before its first refresh, plus 50 ms, so the refresh has
        // begun; checking at once could see the idle state from before it started. Then waits up
        // to timeout_ms for the work to end and returns false on timeout.
        QTest::qWait(DevicesDialog::FIRST_REFRESH_DELAY_MS + 50);
        return QTest::qWaitFor([&] { return !dialog.is_busy(); }, timeout_ms);
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // Each test starts with no saved address or port, so results do not depend on test order.
    void init() { config().clear(); }
    // A dialog that connected leaves the program's client connected.
    void cleanup() { get_device_client().disconnect(); }

    void layout_and_saved_address()
    {
        // The saved address and port are read when the dialog is built, so they are set before
        // make_dialog.
        config().set_device_last_ip(QStringLiteral("127.0.0.9"));
        config().set_device_last_port(QStringLiteral("47001"));
        // Not shown, so the layout is checked without a refresh running.
        auto dialog = make_dialog({}, false);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("连接到设备"));
        QCOMPARE(dialog->address_field()->text(), QStringLiteral("127.0.0.9"));
        QCOMPARE(dialog->port_field()->text(), QStringLiteral("47001"));
        QTableWidget *table = dialog->table();
        QStringList headers;
        for (int c = 0; c < table->columnCount(); ++c)
            headers << table->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"设备名", "设备ID", "IP", "端口", "版本"}));
        QCOMPARE(dialog->refresh_button()->text(), QStringLiteral("刷新"));
        QCOMPARE(dialog->connect_button()->text(), QStringLiteral("连接"));
    }

    void connect_needs_an_address()
    {
        auto dialog = make_dialog({}, false);
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        QStringList box;
        close_next_box(&box);
        // With an empty address the dialog shows a hint box and never starts a connect, so it
        // stays idle and emits nothing.
        dialog->connect_device();
        QCOMPARE(box.value(0), QStringLiteral("提示"));
        QVERIFY(box.contains(QStringLiteral("请输入 IP 地址")));
        QVERIFY(!dialog->is_busy());
        QCOMPARE(connected.size(), 0);
    }

    void connect_to_an_answering_device()
    {
        SimulatedDevice device;
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        auto dialog = make_dialog({}, true);
        // Waits for the dialog's own first refresh to end, since a running refresh makes
        // connect_device do nothing.
        QVERIFY(wait_idle(*dialog));
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        dialog->address_field()->setText(device.address());
        dialog->port_field()->setText(QStringLiteral("port?")); // not a port: the default
        dialog->connect_device();
        // Straight after the call the dialog is busy and the connect button disabled, so a second
        // click cannot start another connect.
        QVERIFY(dialog->is_busy());
        QVERIFY(!dialog->connect_button()->isEnabled());
        QVERIFY(connected.wait(5000));
        QCOMPARE(connected.first().at(0).toString(), device.address());
        // The unparsable port fell back to 46952, which is also the port saved to the config
        // below.
        QCOMPARE(connected.first().at(1).toInt(), 46952);
        // After a successful connect the button shows the device id that the simulated device
        // reported.
        QCOMPARE(dialog->connect_button()->text(), QStringLiteral("SIM-0000-0001"));
        QCOMPARE(config().device_last_ip(), device.address());
        QCOMPARE(config().device_last_port(), QStringLiteral("46952"));
        // accepted comes after device_connected, not in the same step: it is still empty here and
        // arrives within the wait that follows.
        QVERIFY(accepted.isEmpty());
        QVERIFY(accepted.wait(3000));
    }

    // The device answers the dialog's probe, then keeps the client's connect waiting: the
    // dialog says it is busy, stays usable, and "取消" gives the connect up.
    void a_slow_connect_can_be_cancelled()
    {
        // The first /deviceid request is the dialog's probe and is answered; the second, from the
        // program's client, is read and left hanging, which keeps the connect in progress.
        HostilePeer device([](HostilePeer &peer, QTcpSocket *socket, const QByteArray &,
                              const QByteArray &) {
            if (peer.requests("/deviceid") == 1)
                HostilePeer::answer(socket, 200, "SLOW-1");
            // Later requests are read and never answered.
        });
        // A large font, as on a screen scaled up: the busy text still has to fit.
        const QFont normal = QApplication::font();
        QFont large = normal;
        large.setPixelSize(20);
        QApplication::setFont(large);
        // The guard restores the normal font even when a failed check returns early, so later
        // tests do not run with the large font.
        const auto restore_font = qScopeGuard([&normal] { QApplication::setFont(normal); });
        auto dialog = make_dialog({}, true);
        QVERIFY(wait_idle(*dialog));
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        dialog->address_field()->setText(QStringLiteral("127.0.0.1"));
        dialog->port_field()->setText(QString::number(device.serverPort()));
        // The cancel button appears only while a connect is running.
        QVERIFY(dialog->cancel_button()->isHidden());
        dialog->connect_device();
        QVERIFY(!dialog->cancel_button()->isHidden());
        // The client's own request is waiting on the device while the dialog goes on.
        QTRY_COMPARE_WITH_TIMEOUT(device.requests("/deviceid"), 2, 5000);
        QVERIFY(dialog->is_busy());
        QCOMPARE(dialog->connect_button()->text(), QStringLiteral("正在连接设备..."));
        // The busy text is read whole, not cut at the button's edges.
        QVERIFY(dialog->connect_button()->sizeHint().width() <= dialog->connect_button()->width());
        // The single open connection is the client's hanging request.
        QCOMPARE(device.open_connections(), 1);

        // Cancelling returns the dialog to idle at once, restores the connect button, leaves the
        // program's client disconnected and closes the pending connection on the device side.
        QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
        QVERIFY(!dialog->is_busy());
        QVERIFY(dialog->cancel_button()->isHidden());
        QCOMPARE(dialog->connect_button()->text(), QStringLiteral("连接"));
        QVERIFY(dialog->connect_button()->isEnabled());
        QVERIFY(!get_device_client().is_connected());
        // Polled, because the peer notices the closed socket only after events have been
        // processed.
        QTRY_COMPARE(device.open_connections(), 0);
        // A short extra wait catches a late device_connected that the cancel must have suppressed.
        QTest::qWait(100);
        QCOMPARE(connected.size(), 0);
        QVERIFY(dialog->isVisible());
    }

    void a_device_answering_500_leaves_the_dialog_open()
    {
        // A device that answers 500 makes the connect fail with an error box naming the address,
        // while the dialog stays open and usable.
        SimulatedDevice device({QStringLiteral("--status"), QStringLiteral("500")});
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        auto dialog = make_dialog({}, true);
        QVERIFY(wait_idle(*dialog));
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        QSignalSpy accepted(dialog.get(), &QDialog::accepted);
        dialog->address_field()->setText(device.address());
        QStringList box;
        close_next_box(&box);
        dialog->connect_device();
        // The box follows the failed request, so the test polls until close_next_box has filled
        // the list.
        QTRY_VERIFY_WITH_TIMEOUT(!box.isEmpty(), 5000);
        QCOMPARE(box.value(0), QStringLiteral("连接失败"));
        QVERIFY(box.contains(QStringLiteral("无法连接到设备 [%1]").arg(device.address())));
        QCOMPARE(dialog->connect_button()->text(), QStringLiteral("连接"));
        QVERIFY(dialog->connect_button()->isEnabled());
        QVERIFY(!dialog->is_busy());
        QVERIFY(dialog->isVisible());
        QCOMPARE(connected.size(), 0);
        QCOMPARE(accepted.size(), 0);
    }

    void refresh_lists_each_device_once_and_sorts_ports_as_numbers()
    {
        SimulatedDevice named({QStringLiteral("--name"), QStringLiteral("Alpha")});
        // The second device sends a plain-text discovery reply with a name and port; after sorting
        // it shows as an unknown name on port 9000.
        SimulatedDevice text({QStringLiteral("--discovery-reply"), QStringLiteral("Beta:9000")});
        QVERIFY2(named.is_ready() && text.is_ready(), qPrintable(named.error() + text.error()));
        auto dialog = make_dialog({target_of(named), target_of(text)}, true);
        // Before the delayed first refresh the button still reads "刷新"; while the refresh runs it
        // shows "..." and is disabled.
        QCOMPARE(dialog->refresh_button()->text(), QStringLiteral("刷新"));
        QTRY_COMPARE(dialog->refresh_button()->text(), QStringLiteral("..."));
        QVERIFY(!dialog->refresh_button()->isEnabled());
        QVERIFY(wait_idle(*dialog));
        QCOMPARE(dialog->refresh_button()->text(), QStringLiteral("刷新"));
        QTableWidget *table = dialog->table();
        QCOMPARE(table->rowCount(), 2);

        // Called directly, refresh starts without the first delay; a second refresh still gives
        // two rows, so devices are not listed twice.
        dialog->refresh();
        QVERIFY(wait_idle(*dialog));
        QCOMPARE(table->rowCount(), 2);

        // Column 3 holds the port and must sort as a number: 9000 before 46952, where a text sort
        // would put "46952" first.
        table->sortItems(3, Qt::AscendingOrder);
        QCOMPARE(column(table, 3), (QStringList{"9000", "46952"}));
        QCOMPARE(column(table, 0), (QStringList{"未知", "Alpha"}));
        QCOMPARE(column(table, 2), (QStringList{text.address(), named.address()}));
        // Column 1 of the named device's row holds its device id.
        QCOMPARE(table->item(1, 1)->text(), QStringLiteral("SIM-0000-0001"));
    }

    void first_row_chosen_only_without_a_typed_address_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("selected");
        // With nothing typed, the refresh selects the first row and fills its address into the
        // field; a typed address is left alone and no row is selected.
        QTest::newRow("nothing typed") << QString() << true;
        QTest::newRow("address typed") << "127.0.0.77" << false;
    }
    void first_row_chosen_only_without_a_typed_address()
    {
        QFETCH(QString, typed);
        QFETCH(bool, selected);
        SimulatedDevice device;
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        // Not shown yet, so the typed text is in place before the first refresh starts.
        auto dialog = make_dialog({target_of(device)}, false);
        dialog->address_field()->setText(typed);
        dialog->show();
        QVERIFY(wait_idle(*dialog));
        QCOMPARE(dialog->table()->rowCount(), 1);
        QCOMPARE(!dialog->table()->selectedItems().isEmpty(), selected);
        QCOMPARE(dialog->address_field()->text(),
                 selected ? device.address() : QStringLiteral("127.0.0.77"));
    }

    void double_click_connects_to_the_row()
    {
        SimulatedDevice device;
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        auto dialog = make_dialog({target_of(device)}, true);
        QVERIFY(wait_idle(*dialog));
        // A different address is typed to prove that the double-click connects to the row's
        // address, not the field's.
        dialog->address_field()->setText(QStringLiteral("127.0.0.99"));
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        QTableWidget *table = dialog->table();
        const QRect cell = table->visualItemRect(table->item(0, 0));
        // A single click selects the row first, then the double-click on the same cell starts the
        // connect.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(connected.wait(5000));
        QCOMPARE(connected.first().at(0).toString(), device.address());
    }

    void refresh_and_connect_never_overlap()
    {
        SimulatedDevice device;
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        auto dialog = make_dialog({target_of(device)}, false);
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        dialog->address_field()->setText(device.address());
        dialog->refresh();
        // refresh is busy at once, with no delay, so the connect call that follows lands during
        // it.
        QVERIFY(dialog->is_busy());
        dialog->connect_device(); // ignored: the refresh runs
        // The button still reads "连接" rather than the busy text, so the connect never started.
        QCOMPARE(dialog->connect_button()->text(), QStringLiteral("连接"));
        QVERIFY(QTest::qWaitFor([&] { return !dialog->is_busy(); }, 10000));
        QCOMPARE(connected.size(), 0);

        // The fault set on the device keeps the connect in progress long enough for the refresh
        // call to land during it.
        QVERIFY(device.set_fault(QStringLiteral("stall"), 1000));
        dialog->connect_device();
        dialog->refresh(); // ignored: the connect runs
        // The refresh button keeps "刷新" instead of "...", so no refresh started.
        QCOMPARE(dialog->refresh_button()->text(), QStringLiteral("刷新"));
        QVERIFY(connected.wait(5000));
    }

    void names_from_the_network_are_shown_safely()
    {
        // As long as a discovery reply (1024 bytes) allows.
        const QString name = QStringLiteral("Evil\u202E\x07\n") + QString(800, QLatin1Char('x'));
        // The name opens with a right-to-left override, a bell and a newline, followed by 800 x's;
        // the version holds a tab.
        SimulatedDevice device({QStringLiteral("--name"), name, QStringLiteral("--version"),
                                QStringLiteral("1\t2")});
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        auto dialog = make_dialog({target_of(device)}, true);
        QVERIFY(wait_idle(*dialog));
        QCOMPARE(dialog->table()->rowCount(), 1);
        const QTableWidgetItem *shown = dialog->table()->item(0, 0);
        QCOMPARE(shown->text(), display_text(name));
        QVERIFY(shown->text().startsWith(QStringLiteral("Evil\\u{202E}\\x07\\n")));
        QVERIFY(shown->text().size() <= 65);
        QVERIFY(!shown->toolTip().isEmpty() && shown->toolTip().size() <= 1001);
        // The tab in the version is shown as the two characters "\t".
        QCOMPARE(dialog->table()->item(0, 4)->text(), QStringLiteral("1\\t2"));
    }

    void a_long_device_id_fits_the_button()
    {
        // An escape sequence followed by 5000 nines; the button must show display_text with a
        // limit of 24, which keeps the escaped prefix readable.
        const QString id = QStringLiteral("ID\x1b[31m") + QString(5000, QLatin1Char('9'));
        SimulatedDevice device({QStringLiteral("--device-id"), id});
        QVERIFY2(device.is_ready(), qPrintable(device.error()));
        // No targets and not shown, so no refresh runs and connect_device starts at once.
        auto dialog = make_dialog({}, false);
        QSignalSpy connected(dialog.get(), &DevicesDialog::device_connected);
        dialog->address_field()->setText(device.address());
        dialog->connect_device();
        QVERIFY(connected.wait(5000));
        QCOMPARE(dialog->connect_button()->text(), display_text(id, 24));
        QVERIFY(dialog->connect_button()->text().startsWith(QStringLiteral("ID\\x1b[31m")));
    }
};

// QTEST_MAIN builds a full QApplication, which the shown dialogs need.
QTEST_MAIN(TestDevicesDialog)
#include "test_devices_dialog.moc"
