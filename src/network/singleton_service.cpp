#include "network/singleton_service.h"

#include "network/singleton_connection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

SingletonService::SingletonService(QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SingletonService::on_new_connection);
}

bool SingletonService::listen(int port)
{
    if (port <= 0 || port > 65535) {
        m_error = QStringLiteral("invalid port %1").arg(port);
        return false;
    }
    if (!m_server->listen(QHostAddress(QHostAddress::LocalHost), quint16(port))) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

void SingletonService::close()
{
    m_server->close();
    const auto connections = findChildren<SingletonConnection *>(Qt::FindDirectChildrenOnly);
    for (SingletonConnection *c : connections)
        delete c;
}

void SingletonService::on_new_connection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const auto live = findChildren<SingletonConnection *>(Qt::FindDirectChildrenOnly).size();
        if (live >= MAX_CONNECTIONS) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new SingletonConnection(socket, this);
        connect(connection, &SingletonConnection::activate_requested, this,
                &SingletonService::activate_requested);
        connect(connection, &SingletonConnection::open_files_requested, this,
                &SingletonService::open_files_requested);
    }
}
