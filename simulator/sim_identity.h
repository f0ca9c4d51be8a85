#pragma once

#include <QString>

// Who the simulated device says it is (discovery reply, /deviceid, /deviceinfo).
struct SimIdentity
{
    QString name = QStringLiteral("SimDevice");
    QString version = QStringLiteral("1.0.0-sim");
    QString device_id = QStringLiteral("SIM-0000-0001");
    quint16 http_port = 46952;
};
