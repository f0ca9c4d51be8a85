/*
 * Listens on one address and port, wraps each accepted socket in a SimHttpConnection that shares
 * the handler, fault source and read time-out, and keeps at most MAX_CONNECTIONS of them open.
 */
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

bool SimHttpServer::make_room()
{
    // Connections delete themselves when they end, leaving null pointers that are pruned before
    // counting.
    m_open.removeIf([](const QPointer<SimHttpConnection> &c) { return c.isNull(); });
    if (m_open.size() < MAX_CONNECTIONS)
        return true;
    // The list is in acceptance order, so the first idle entry found is the oldest idle one.
    for (qsizetype i = 0; i < m_open.size(); ++i) {
        if (m_open.at(i)->is_idle()) {
            QPointer<SimHttpConnection> oldest = m_open.takeAt(i);
            oldest->drop();
            return true;
        }
    }
    return false;
}

void SimHttpServer::on_new_connection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (!make_room()) {
            // Every open connection is busy, so the newcomer is closed unanswered.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_open.append(new SimHttpConnection(socket, m_handler, m_faults, m_read_timeout_ms, this));
    }
}
