/*
 * Answers UDP discovery datagrams: each readiness signal drains every pending datagram, counts
 * those whose payload exactly equals the request text, and sends the stored reply back to that
 * sender's address and port unless silent or the reply is empty.
 */
#include "discovery_responder.h"

#include "listen_error.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace {

const QByteArray DISCOVER = QByteArrayLiteral("QUORVIA_DISCOVER");
// Longer datagrams cannot be the discovery request; reading a little more than it shows that.
constexpr qint64 MAX_DATAGRAM = 1024;

} // namespace

DiscoveryResponder::DiscoveryResponder(QByteArray reply, bool silent, QObject *parent)
    : QObject(parent), m_socket(new QUdpSocket(this)), m_reply(std::move(reply)), m_silent(silent)
{
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::on_ready_read);
}

bool DiscoveryResponder::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_socket->bind(address, port))
        return true;
    *error = listen_error("discovery", address, port, m_socket->errorString());
    return false;
}

void DiscoveryResponder::on_ready_read()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(MAX_DATAGRAM);
        if (datagram.data() != DISCOVER)
            continue;
        // Counted before the silence check, so tests can see that a silent device was asked.
        ++m_requests;
        if (m_silent || m_reply.isEmpty())
            continue;
        m_socket->writeDatagram(m_reply, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}
