#pragma once

#include "device_home.h"

#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The device's end of qrv-adb-sim: serves a file of the device home to the stand-in (see
// bridge_protocol.h). One short request per connection, read within a deadline.
class BridgeService : public QObject
{
    Q_OBJECT

public:
    static constexpr int READ_TIMEOUT_MS = 5000;

    BridgeService(DeviceHome home, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);

private:
    void serve(QTcpSocket *socket);
    QByteArray answer(const QByteArray &line) const;

    QTcpServer *m_server;
    DeviceHome m_home;
};
