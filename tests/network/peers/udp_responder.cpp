/*
 * Answers datagrams from a socket that lives in its own thread. Each received datagram is stored
 * in the mutex-guarded Shared state and answered with every configured reply. The constructor
 * binds the socket on that thread and blocks until the bind is done, so port() is valid once
 * construction returns. The destructor stops the thread, whose finished signal deletes the socket.
 */
#include "udp_responder.h"

#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

class UdpResponderSocket : public QUdpSocket
{
public:
    UdpResponderSocket(const QList<QByteArray> &replies,
                       std::shared_ptr<UdpResponder::Shared> shared)
        : m_replies(replies), m_shared(std::move(shared))
    {
        connect(this, &QUdpSocket::readyRead, this, [this] {
            while (hasPendingDatagrams()) {
                const QNetworkDatagram datagram = receiveDatagram();
                {
                    QMutexLocker lock(&m_shared->mutex);
                    m_shared->received.append(datagram.data());
                }
                // Replies go back to the sender's address and port in list order; with an empty
                // list the datagram is only recorded.
                for (const QByteArray &reply : m_replies)
                    writeDatagram(reply, datagram.senderAddress(), quint16(datagram.senderPort()));
            }
        });
    }

private:
    QList<QByteArray> m_replies;
    std::shared_ptr<UdpResponder::Shared> m_shared;
};

UdpResponder::UdpResponder(const QList<QByteArray> &replies, const QHostAddress &address)
    : m_shared(std::make_shared<Shared>()), m_thread(new QThread), m_address(address)
{
    auto *socket = new UdpResponderSocket(replies, m_shared);
    socket->moveToThread(m_thread);
    // Deletes the socket once the worker's event loop has finished.
    QObject::connect(m_thread, &QThread::finished, socket, &QObject::deleteLater);
    m_thread->start();
    // This blocking call into the worker thread must come after start(), or the caller would wait
    // forever. A failed bind leaves the port at 0.
    QMetaObject::invokeMethod(
        socket, [this, socket] { socket->bind(m_address, 0); m_port = socket->localPort(); },
        Qt::BlockingQueuedConnection);
}

UdpResponder::~UdpResponder()
{
    m_thread->quit();
    // Waits for the loop to end, so the socket is gone before the thread object is deleted.
    m_thread->wait();
    delete m_thread;
}

QList<QByteArray> UdpResponder::received() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->received;
}
