#pragma once

#include "sim_http_connection.h"

#include <QHostAddress>
#include <QObject>

class QTcpServer;

// The agent's HTTP port: accepts connections and gives each to a SimHttpConnection.
class SimHttpServer : public QObject
{
    Q_OBJECT

public:
    // More simultaneous connections than a tool ever opens; later ones are closed at once.
    static constexpr int MAX_CONNECTIONS = 64;

    SimHttpServer(SimHttpConnection::Handler handler, SimHttpConnection::FaultSource faults,
                  int read_timeout_ms, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;

private:
    void on_new_connection();

    QTcpServer *m_server;
    SimHttpConnection::Handler m_handler;
    SimHttpConnection::FaultSource m_faults;
    int m_read_timeout_ms;
    int m_open = 0;
};
