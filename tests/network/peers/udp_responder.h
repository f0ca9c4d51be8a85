#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>

#include <memory>

class QThread;
class UdpResponderSocket;

// A loopback UDP peer in a thread of its own: answers every datagram it receives with each of
// its replies, in order, and counts what it received. Stands in for devices in discovery tests.
class UdpResponder
{
public:
    // Binds address on a free port.
    explicit UdpResponder(const QList<QByteArray> &replies,
                          const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    ~UdpResponder();

    QHostAddress address() const { return m_address; }
    quint16 port() const { return m_port; }
    QList<QByteArray> received() const;

private:
    friend class UdpResponderSocket;
    struct Shared
    {
        mutable QMutex mutex;
        QList<QByteArray> received;
    };
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread;
    QHostAddress m_address;
    quint16 m_port = 0;
};
