#pragma once

#include "network/device_info.h"

#include <QObject>

#include <optional>

class LogCoordinator;
class MainStatusBar;
class MainToolBar;
class QWidget;

// The window's side of the device link: the devices dialog and what happens once a device is
// picked (the client connects, the toolbar and the status bar show it, the log stream starts),
// and what happens when the device goes away. Nothing here touches a device service before the
// user asks for one.
class DeviceCoordinator : public QObject
{
    Q_OBJECT

public:
    // How long the device may take to show it is still there once its log stream dropped.
    static constexpr int LIVENESS_TIMEOUT_MS = 2000;

    DeviceCoordinator(QWidget *window, MainToolBar *toolbar, MainStatusBar *status_bar,
                      LogCoordinator *logs);

    // Opens the devices dialog modally.
    void open_devices_dialog();
    // The dialog found the device answering: connect the device client to it.
    void on_device_connected(const QString &ip, int port);

Q_SIGNALS:
    // The dialog is open (for whoever needs to reach it, tests included).
    void devices_dialog_opened(QWidget *dialog);
    // The connected device stopped answering and was let go.
    void device_lost();

private:
    void watch_client();
    // The log stream dropped: is the device itself still there?
    void check_device();
    void let_go(const DeviceInfo &device);
    void show_connection(bool connected, const QString &ip = QString());

    QWidget *m_window;
    MainToolBar *m_toolbar;
    MainStatusBar *m_status_bar;
    LogCoordinator *m_logs;
    bool m_watching_client = false;
    bool m_checking = false;
};
