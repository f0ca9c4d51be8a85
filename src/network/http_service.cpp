/*
 * Accepts TCP clients and wraps each in an HttpConnection that the service owns as a child, whose
 * handler calls the subclass's handle. Before each client is taken, make_room counts unfinished
 * connections; at MAX_CONNECTIONS it drops the oldest idle one, and with none idle the new socket
 * is aborted. close stops listening and deletes every connection still a child.
 */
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
    // The range is checked before the quint16 cast, which would turn 70000 into 4464.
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

bool HttpService::make_room()
{
    // Children are listed in the order they were made, so the first idle one is the oldest.
    const auto connections = findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly);
    qsizetype live = 0;
    HttpConnection *oldest_idle = nullptr;
    for (HttpConnection *c : connections) {
        if (c->is_finished())
            continue;
        ++live;
        if (!oldest_idle && c->is_idle())
            oldest_idle = c;
    }
    if (live < MAX_CONNECTIONS)
        return true;
    if (!oldest_idle)
        return false;
    oldest_idle->drop();
    return true;
}

void HttpService::on_new_connection()
{
    // Drains every pending socket, since one newConnection signal can stand for several.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (!make_room()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Parented to the service, so make_room and close find it among the children.
        new HttpConnection(
            socket, m_max_body_bytes, [this](HttpConnection &c) { handle(c); }, this);
    }
}
