#pragma once

#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>

// A port from which the next one is free as well, on every IPv4 interface (where the nLog
// server listens), drawn at random so that test programs running side by side rarely meet.
inline int free_port_pair()
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = 47200 + int(QRandomGenerator::global()->bounded(15000));
        QTcpServer a;
        QTcpServer b;
        if (a.listen(QHostAddress(QHostAddress::AnyIPv4), quint16(port)) &&
            b.listen(QHostAddress(QHostAddress::AnyIPv4), quint16(port + 1)))
            return port;
    }
    return 0;
}
