#include "bridge_service.h"

#include "bridge_protocol.h"
#include "listen_error.h"

#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

BridgeService::BridgeService(DeviceHome home, QObject *parent)
    : QObject(parent), m_server(new QTcpServer(this)), m_home(std::move(home))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

bool BridgeService::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    *error = listen_error("bridge", address, port, m_server->errorString());
    return false;
}

void BridgeService::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    socket->setReadBufferSize(bridge_protocol::MAX_LINE + 1);
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
    deadline->start(READ_TIMEOUT_MS);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, socket, [socket] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        if (socket->property("answered").toBool())
            return;
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > bridge_protocol::MAX_LINE) {
                socket->write("ERR request too long\n");
                socket->setProperty("answered", true);
                socket->disconnectFromHost();
            }
            return;
        }
        const QByteArray line = socket->readLine(bridge_protocol::MAX_LINE + 1).trimmed();
        socket->setProperty("answered", true);
        socket->write(answer(line));
        socket->disconnectFromHost();
    });
}

QByteArray BridgeService::answer(const QByteArray &line) const
{
    if (!line.startsWith(bridge_protocol::REQUEST_PREFIX))
        return "ERR unknown request\n";
    const QString path = QString::fromUtf8(line.mid(bridge_protocol::REQUEST_PREFIX.size()));
    const auto host = m_home.map(path);
    if (!host)
        return "ERR Permission denied\n";
    const QFileInfo info(*host);
    if (!info.exists())
        return "ERR No such file or directory\n";
    if (info.isDir())
        return "ERR Is a directory\n";
    if (info.size() > bridge_protocol::MAX_FILE_BYTES)
        return "ERR File too large\n";
    QFile file(*host);
    if (!file.open(QIODevice::ReadOnly))
        return "ERR Permission denied\n";
    const QByteArray bytes = file.readAll();
    return "OK " + QByteArray::number(bytes.size()) + '\n' + bytes;
}
