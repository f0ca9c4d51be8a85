/*
 * Runs the device connection for the window. The devices dialog hands over a picked device, the
 * client connects asynchronously, and a success is shown on the toolbar and status bar and starts
 * the log stream. When the syslog stream drops, a probe off the GUI thread checks whether the
 * device still answers; if not, it is let go, and m_reconnect probes it every
 * RECONNECT_INTERVAL_MS until it answers again, and then it is reconnected. m_pending tells
 * on_client_connected whether a finished connect was the user's or a reconnect, and m_round
 * discards probe answers from a round that stop_asking has ended.
 */
#include "ui/window/device_coordinator.h"

#include "core/app_log.h"
#include "network/device_client.h"
#include "network/device_probe.h"
#include "network/syslog_client.h"
#include "ui/modules/dialogs/devices_dialog.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/log_coordinator.h"

#include <QFutureWatcher>

DeviceCoordinator::DeviceCoordinator(QWidget *window, MainToolBar *toolbar,
                                     MainStatusBar *status_bar, LogCoordinator *logs)
    : QObject(window), m_window(window), m_toolbar(toolbar), m_status_bar(status_bar), m_logs(logs)
{
    m_reconnect.setInterval(RECONNECT_INTERVAL_MS);
    connect(&m_reconnect, &QTimer::timeout, this, &DeviceCoordinator::ask_lost_device);
    // The label promises it in its tooltip.
    connect(m_status_bar, &MainStatusBar::connection_clicked, this,
            &DeviceCoordinator::open_devices_dialog);
}

void DeviceCoordinator::open_devices_dialog()
{
    // watch_client returns early after its first call, so the client's signals are connected once
    // however often the dialog opens.
    watch_client();
    DevicesDialog dialog(m_window);
    connect(&dialog, &DevicesDialog::device_connected, this,
            &DeviceCoordinator::on_device_connected);
    // The dialog lives on the stack, so the pointer sent here is valid only until exec returns.
    Q_EMIT devices_dialog_opened(&dialog);
    dialog.exec();
}

void DeviceCoordinator::watch_client()
{
    if (m_watching_client)
        return;
    m_watching_client = true;
    DeviceClient &client = get_device_client();
    connect(&client, &DeviceClient::error_occurred, this,
            [](const QString &message) { app_log(LogLevel::Error, message); });
    // let_go sets m_lost before it disconnects and updates the status itself, so this handler
    // stays quiet in that case.
    connect(&client, &DeviceClient::disconnected, this, [this] {
        if (!m_lost)
            show_connection(false);
    });
    connect(&client, &DeviceClient::connect_finished, this,
            &DeviceCoordinator::on_client_connected);
    // The stream drops when the device goes (and every few seconds while it stays away).
    connect(&get_syslog_client(), &SyslogClient::disconnected, this,
            &DeviceCoordinator::check_device);
}

void DeviceCoordinator::on_device_connected(const QString &ip, int port)
{
    watch_client();
    // A device picked by the user ends the asking after a lost one.
    stop_asking();
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    // When the dialog already connected to the same ip and port, the connection is only shown,
    // with no second connect.
    if (client.is_connected() && device && device->ip == ip && device->port == port) {
        show_connected(*device);
        return;
    }
    // Not connected by the dialog: the client connects on its worker, the window goes on.
    m_pending = Pending::CONNECT;
    m_pending_device = DeviceInfo();
    m_pending_device.ip = ip;
    m_pending_device.port = port;
    client.connect_async(m_pending_device);
}

void DeviceCoordinator::on_client_connected(bool ok)
{
    // Clearing m_pending first means each request is handled once, and a finished connect that
    // nobody here started is ignored.
    const Pending pending = std::exchange(m_pending, Pending::NONE);
    if (pending == Pending::NONE)
        return;
    const std::optional<DeviceInfo> device = get_device_client().device();
    // A connect made meanwhile by someone else (the dialog) is not this one's.
    const bool ours = device && device->key() == m_pending_device.key();
    if (pending == Pending::CONNECT) {
        if (ok && ours) {
            show_connected(*device);
        } else {
            app_log(LogLevel::Error, QStringLiteral("连接失败: ") + m_pending_device.key());
            show_connection(false);
        }
        return;
    }
    // A reconnect that failed is tried again at the next round.
    if (!ok || !ours || !m_lost)
        return;
    stop_asking();
    m_toolbar->set_screenshot_enabled(true);
    show_connection(true, device->ip);
    app_log(LogLevel::Success, QStringLiteral("设备已重新连接"));
    m_logs->connect_stream(device->ip);
    Q_EMIT device_back();
}

void DeviceCoordinator::show_connected(const DeviceInfo &device)
{
    m_toolbar->set_screenshot_enabled(true);
    show_connection(true, device.ip);
    app_log(LogLevel::Success, QStringLiteral("已连接: ") + device.key());
    m_logs->connect_stream(device.ip);
}

void DeviceCoordinator::show_connection(bool connected, const QString &ip)
{
    m_toolbar->set_connection_status(connected, ip);
    m_status_bar->set_connection_status(connected, ip);
}

void DeviceCoordinator::check_device()
{
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    // m_checking keeps to one probe at a time, and a drop while nothing is connected, as happens
    // repeatedly while the device stays away, starts none.
    if (m_checking || !client.is_connected() || !device)
        return;
    m_checking = true;
    auto *watcher = new QFutureWatcher<std::pair<bool, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, device = *device] {
        watcher->deleteLater();
        m_checking = false;
        // An empty result or a probe that was answered keeps the connection.
        if (watcher->future().resultCount() == 0 || watcher->future().result().first)
            return;
        // Only the device that was checked is let go, not one connected meanwhile.
        const std::optional<DeviceInfo> now = get_device_client().device();
        if (get_device_client().is_connected() && now && now->key() == device.key())
            let_go(*now);
    });
    watcher->setFuture(device_probe::probe_async(device->ip, device->port, LIVENESS_TIMEOUT_MS));
}

void DeviceCoordinator::let_go(const DeviceInfo &device)
{
    // m_lost is set before the disconnect so the disconnected handler skips its own status update.
    m_lost = device;
    get_device_client().disconnect();
    m_logs->disconnect_stream();
    show_connection(false);
    app_log(LogLevel::Warn, QStringLiteral("设备连接已断开: ") + device.key());
    m_reconnect.start();
    Q_EMIT device_lost();
}

void DeviceCoordinator::stop_asking()
{
    m_lost.reset();
    m_reconnect.stop();
    // Raising m_round makes a probe still in flight from the ended round finish without effect.
    ++m_round;
    // Only a reconnect is cancelled; a connect the user asked for keeps running.
    if (m_pending == Pending::RECONNECT) {
        m_pending = Pending::NONE;
        get_device_client().cancel_connect();
    }
}

void DeviceCoordinator::ask_lost_device()
{
    // The tick is skipped while a probe is out or any connect is pending, so probes never pile up.
    if (!m_lost || m_asking || m_pending != Pending::NONE)
        return;
    m_asking = true;
    const DeviceInfo lost = *m_lost;
    const quint64 round = m_round;
    auto *watcher = new QFutureWatcher<std::pair<bool, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, lost, round] {
        watcher->deleteLater();
        m_asking = false;
        if (round != m_round || !m_lost || watcher->future().resultCount() == 0)
            return;
        const auto [answered, id] = watcher->future().result();
        // Another device at the same address is not the one that was lost.
        if (!answered || (!lost.device_id.isEmpty() && id != lost.device_id) ||
            get_device_client().is_connecting())
            return;
        m_pending = Pending::RECONNECT;
        m_pending_device = lost;
        get_device_client().connect_async(lost);
    });
    watcher->setFuture(device_probe::probe_async(lost.ip, lost.port, LIVENESS_TIMEOUT_MS));
}
