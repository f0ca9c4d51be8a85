#include "network/http_service.h"

#include "network/http_connection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

HttpService::HttpService(qsizetype max_body_bytes, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_max_body_bytes(max_body_bytes)
{
    connect(m_server, &QTcpServer::newConnection, this, &HttpService::on_new_connection);
}

bool HttpService::listen_on(const QHostAddress &address, int port)
{
    if (port < 0 || port > 65535) {
        m_error = QStringLiteral("invalid port %1").arg(port);
        return false;
    }
    if (!m_server->listen(address, quint16(port))) {
        m_error = m_server->errorString();
        return false;
    }
    return true;
}

int HttpService::port() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

void HttpService::close()
{
    m_server->close();
    const auto connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    for (HttpConnection *c : connections)
        delete c;
}

void HttpService::on_new_connection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        const auto live = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly).size();
        if (live >= MAX_CONNECTIONS) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        new HttpConnection(
            socket, m_max_body_bytes, [this](HttpConnection &c) { handle(c); }, this);
    }
}
