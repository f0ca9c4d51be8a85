#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// Answers the discovery datagram "QUORVIA_DISCOVER" on UDP 46951 with the device's JSON reply
// (or a raw text given for tests); silent when told to be.
class DiscoveryResponder : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 PORT = 46951;

    DiscoveryResponder(QByteArray reply, bool silent, QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    qint64 requests_seen() const { return m_requests; }

private:
    void on_ready_read();

    QUdpSocket *m_socket;
    QByteArray m_reply;
    bool m_silent;
    qint64 m_requests = 0;
};
