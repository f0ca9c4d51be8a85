#pragma once

#include "bridge_shell.h"

#include <QHostAddress>
#include <QObject>

class QTcpServer;

// The device's end of the debug bridge on TCP 5555: a device without authentication whose shell
// service runs BridgeShell in the device home, so a real bridge client (`adb connect`, then
// `adb -s <address>:5555 shell ...`) and qrv-adb-sim both read from it.
class BridgeService : public QObject
{
    Q_OBJECT

public:
    // More clients at once than this are turned away.
    static constexpr int MAX_CONNECTIONS = 16;

    BridgeService(DeviceHome home, const QString &device_name, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);

    // What the device tells a client about itself in the handshake.
    static QByteArray banner(const QString &device_name);

private:
    QTcpServer *m_server;
    BridgeShell m_shell;
    QByteArray m_banner;
    int m_connections = 0;
};
