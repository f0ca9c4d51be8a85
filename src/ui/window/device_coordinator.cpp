#include "ui/window/device_coordinator.h"

#include "core/app_log.h"
#include "network/device_client.h"
#include "ui/modules/dialogs/devices_dialog.h"

DeviceCoordinator::DeviceCoordinator(QWidget *window) : QObject(window), m_window(window) {}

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
    connect(&get_device_client(), &DeviceClient::error_occurred, this,
            [](const QString &message) { app_log(LogLevel::Error, message); });
}

void DeviceCoordinator::on_device_connected(const QString &ip, int port)
{
    watch_client();
    const QString address = ip + QLatin1Char(':') + QString::number(port);
    // The dialog has just heard from the device, but it may be gone again by now.
    if (get_device_client().connect_to(ip, port))
        app_log(LogLevel::Success, QStringLiteral("已连接: ") + address);
    else
        app_log(LogLevel::Error, QStringLiteral("连接失败: ") + address);
}
