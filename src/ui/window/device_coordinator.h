#pragma once

#include "network/device_info.h"

#include <QObject>
#include <QTimer>

#include <optional>

class LogCoordinator;
class MainStatusBar;
class MainToolBar;
class QWidget;

// The window's side of the device link: the devices dialog and what happens once a device is
// picked (the client connects, the toolbar and the status bar show it, the log stream starts),
// and what happens when the device goes away: it is let go, and asked after every few seconds
// until the same device answers again, when it is connected again by itself. Nothing here
// touches a device service before the user asks for one, and nothing here waits for a device on
// the GUI thread.
class DeviceCoordinator : public QObject
{
    Q_OBJECT

public:
    // How long the device may take to show it is still there once its log stream dropped.
    static constexpr int LIVENESS_TIMEOUT_MS = 2000;
    // How often a lost device is asked after, as the log stream does.
    static constexpr int RECONNECT_INTERVAL_MS = 3000;

    DeviceCoordinator(QWidget *window, MainToolBar *toolbar, MainStatusBar *status_bar,
                      LogCoordinator *logs);

    // Opens the devices dialog modally.
    void open_devices_dialog();
    // The dialog found the device answering: the client is (or gets) connected to it.
    void on_device_connected(const QString &ip, int port);
    // The device lost and asked after, if any.
    std::optional<DeviceInfo> lost_device() const { return m_lost; }

Q_SIGNALS:
    // The dialog is open (for whoever needs to reach it, tests included).
    void devices_dialog_opened(QWidget *dialog);
    // The connected device stopped answering and was let go.
    void device_lost();
    // A lost device answered again and is connected again.
    void device_back();

private:
    enum class Pending
    {
        NONE,
        CONNECT,   // a connect the user asked for
        RECONNECT, // the lost device answered; the client connects again
    };

    void watch_client();
    // The client's connect_async ended.
    void on_client_connected(bool ok);
    void show_connected(const DeviceInfo &device);
    // The log stream dropped: is the device itself still there?
    void check_device();
    void let_go(const DeviceInfo &device);
    // One question to the lost device; it reconnects when the same device answers.
    void ask_lost_device();
    void stop_asking();
    void show_connection(bool connected, const QString &ip = QString());

    QWidget *m_window;
    MainToolBar *m_toolbar;
    MainStatusBar *m_status_bar;
    LogCoordinator *m_logs;
    bool m_watching_client = false;
    bool m_checking = false;
    Pending m_pending = Pending::NONE;
    DeviceInfo m_pending_device;
    std::optional<DeviceInfo> m_lost;
    QTimer m_reconnect;
    bool m_asking = false;
    // Which round of asking an answer belongs to.
    quint64 m_round = 0;
};
