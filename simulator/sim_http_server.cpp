#include "sim_http_server.h"

#include "listen_error.h"

#include <QTcpServer>
#include <QTcpSocket>

SimHttpServer::SimHttpServer(SimHttpConnection::Handler handler,
                             SimHttpConnection::FaultSource faults, int read_timeout_ms,
                             QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_handler(std::move(handler)),
      m_faults(std::move(faults)), m_read_timeout_ms(read_timeout_ms)
{
    connect(m_server, &QTcpServer::newConnection, this, &SimHttpServer::on_new_connection);
}

bool SimHttpServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    *error = listen_error("HTTP", address, port, m_server->errorString());
    return false;
}

quint16 SimHttpServer::port() const
{
    return m_server->serverPort();
}

void SimHttpServer::on_new_connection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_open >= MAX_CONNECTIONS) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        auto *connection =
            new SimHttpConnection(socket, m_handler, m_faults, m_read_timeout_ms, this);
        connect(connection, &QObject::destroyed, this, [this] { --m_open; });
    }
}
