#pragma once

#include "sim_http_connection.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>

class QTcpServer;

// The agent's HTTP port: accepts connections and gives each to a SimHttpConnection.
class SimHttpServer : public QObject
{
    Q_OBJECT

public:
    // More simultaneous connections than a tool ever opens. When all are taken, a new one
    // replaces the oldest idle one (so idle sockets cannot lock clients out), or is closed at
    // once when every connection is busy.
    static constexpr int MAX_CONNECTIONS = 64;

    SimHttpServer(SimHttpConnection::Handler handler, SimHttpConnection::FaultSource faults,
                  int read_timeout_ms, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

private:
    void on_new_connection();
    // True when a new connection may be taken, after dropping the oldest idle one if need be.
    bool make_room();

    QTcpServer *m_server;
    SimHttpConnection::Handler m_handler;
    SimHttpConnection::FaultSource m_faults;
    int m_read_timeout_ms;
    // Open connections, oldest first.
    QList<QPointer<SimHttpConnection>> m_open;
};
