/*
 * Runs a plain QTcpServer on its own thread. start_listening starts the thread and blocks on a
 * condition until run has tried to bind. run then serves connections in that thread's event loop,
 * storing every byte it receives and answering, staying silent or hanging up as configured.
 */
#include "foreign_listener.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWaitCondition>

namespace {
// Shared by every ForeignListener; start_listening holds it so the wait cannot miss the wake-up.
QMutex g_mutex;
QWaitCondition g_ready;
} // namespace

ForeignListener::~ForeignListener()
{
    quit();
    wait();
}

QByteArray ForeignListener::received() const
{
    QMutexLocker lock(&m_received_mutex);
    return m_received;
}

int ForeignListener::start_listening(int port)
{
    QMutexLocker lock(&g_mutex);
    m_wanted = port;
    // Reset so a second start_listening call waits for its own bind.
    m_ready = false;
    start();
    while (!m_ready)
        g_ready.wait(&g_mutex);
    return m_port;
}

void ForeignListener::run()
{
    QTcpServer server;
    const bool ok = server.listen(QHostAddress(QHostAddress::LocalHost), quint16(m_wanted));
    {
        QMutexLocker lock(&g_mutex);
        m_port = ok ? server.serverPort() : 0;
        m_ready = true;
        g_ready.wakeAll();
    }
    // On failure the thread ends here and never enters an event loop.
    if (!ok)
        return;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setParent(&server);
            if (m_hang_up) {
                socket->abort();
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray bytes = socket->readAll();
                {
                    QMutexLocker lock(&m_received_mutex);
                    m_received += bytes;
                }
                // A non-empty answer goes out after the first chunk of bytes, and the connection
                // then closes.
                if (m_answer.isEmpty())
                    return;
                socket->write(m_answer);
                socket->disconnectFromHost();
            });
        }
    });
    // Serves until the destructor's quit() ends the loop.
    exec();
}
