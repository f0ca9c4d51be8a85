#pragma once

#include <QObject>

class QWidget;

// The window's side of the device link: the devices dialog and what happens once a device is
// picked. Nothing here touches a device service before the user asks for one.
class DeviceCoordinator : public QObject
{
    Q_OBJECT

public:
    explicit DeviceCoordinator(QWidget *window);

    // Opens the devices dialog modally.
    void open_devices_dialog();
    // The dialog found the device answering: connect the device client to it.
    void on_device_connected(const QString &ip, int port);

Q_SIGNALS:
    // The dialog is open (for whoever needs to reach it, tests included).
    void devices_dialog_opened(QWidget *dialog);

private:
    void watch_client();

    QWidget *m_window;
    bool m_watching_client = false;
};
