/*
 * Listens for bridge clients and gives each accepted socket its own BridgeConnection, all sharing
 * one BridgeShell and a banner built once from the device name. A count of live connections,
 * lowered by each connection's finished signal, caps them at MAX_CONNECTIONS.
 */
#include "bridge_service.h"

#include "bridge_connection.h"
#include "listen_error.h"

#include <QTcpServer>
#include <QTcpSocket>

BridgeService::BridgeService(DeviceHome home, const QString &device_name, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_shell(std::move(home)),
      m_banner(banner(device_name))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            // Over the cap, the socket is aborted at once and no handshake is attempted.
            if (m_connections >= MAX_CONNECTIONS) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            ++m_connections;
            auto *connection = new BridgeConnection(socket, &m_shell, m_banner, this);
            connect(connection, &BridgeConnection::finished, this, [this] { --m_connections; });
        }
    });
}

bool BridgeService::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    *error = listen_error("bridge", address, port, m_server->errorString());
    return false;
}

QByteArray BridgeService::banner(const QString &device_name)
{
    // The client splits the banner at ";" and "=": a name keeps letters, digits, "-" and "_".
    QByteArray model;
    for (const QChar ch : device_name.left(64)) {
        // After truncation to 64 characters, only ASCII letters, digits and '-' are kept and
        // everything else becomes '_', so 'My Phone#1' gives 'My_Phone_1'.
        const bool plain = ch.unicode() < 0x80 && (ch.isLetterOrNumber() || ch == QLatin1Char('-'));
        model += plain ? char(ch.unicode()) : '_';
    }
    // An empty name yields the default model.
    if (model.isEmpty())
        model = "SimDevice";
    return "device::ro.product.name=qrvsim;ro.product.model=" + model +
           ";ro.product.device=qrvsim;";
}
