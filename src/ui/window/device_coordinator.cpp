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
}

void DeviceCoordinator::open_devices_dialog()
{
    DevicesDialog dialog(m_window);
    connect(&dialog, &DevicesDialog::device_connected, this,
            &DeviceCoordinator::on_device_connected);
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
    connect(&client, &DeviceClient::disconnected, this, [this] { show_connection(false); });
    // The stream drops when the device goes (and every few seconds while it stays away).
    connect(&get_syslog_client(), &SyslogClient::disconnected, this,
            &DeviceCoordinator::check_device);
}

void DeviceCoordinator::on_device_connected(const QString &ip, int port)
{
    watch_client();
    const QString address = ip + QLatin1Char(':') + QString::number(port);
    // The dialog has just heard from the device, but it may be gone again by now; a device that
    // does not answer is not shown as connected.
    if (!get_device_client().connect_to(ip, port)) {
        app_log(LogLevel::Error, QStringLiteral("连接失败: ") + address);
        show_connection(false);
        return;
    }
    m_toolbar->set_screenshot_enabled(true);
    show_connection(true, ip);
    app_log(LogLevel::Success, QStringLiteral("已连接: ") + address);
    m_logs->connect_stream(ip);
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
    if (m_checking || !client.is_connected() || !device)
        return;
    m_checking = true;
    auto *watcher = new QFutureWatcher<std::pair<bool, QString>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, device = *device] {
        watcher->deleteLater();
        m_checking = false;
        if (watcher->future().resultCount() == 0 || watcher->future().result().first)
            return;
        // Only the device that was checked is let go, not one connected meanwhile.
        const std::optional<DeviceInfo> now = get_device_client().device();
        if (get_device_client().is_connected() && now && now->key() == device.key())
            let_go(device);
    });
    watcher->setFuture(device_probe::probe_async(device->ip, device->port, LIVENESS_TIMEOUT_MS));
}

void DeviceCoordinator::let_go(const DeviceInfo &device)
{
    get_device_client().disconnect();
    m_logs->disconnect_stream();
    show_connection(false);
    app_log(LogLevel::Warn, QStringLiteral("设备连接已断开: ") + device.key());
    Q_EMIT device_lost();
}
