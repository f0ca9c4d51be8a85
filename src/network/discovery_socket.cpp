/*
 * Holds the socket work shared by every discovery caller. open() binds, send() fires one datagram
 * per target, and read_replies() drains pending datagrams, turning each into a device or a log
 * line. Callers open, then send, then call read_replies() whenever the socket reports data.
 */
#include "network/discovery_socket.h"

#include "network/network_log.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace discovery_socket {

void open(QUdpSocket &socket)
{
    if (!socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0,
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
        qCDebug(lcDiscovery).noquote() << "discovery bind failed:" << socket.errorString();
}

void send(QUdpSocket &socket, const QList<DiscoveryTarget> &targets)
{
    // sizeof counts the terminating zero, so one byte is taken off and only the text bytes are
    // sent.
    const QByteArray datagram(DATAGRAM, sizeof(DATAGRAM) - 1);
    for (const DiscoveryTarget &target : targets) {
        if (socket.writeDatagram(datagram, target.address, target.port) != datagram.size())
            qCDebug(lcDiscovery).noquote()
                << "discovery send to" << target.address.toString() << "failed:"
                << socket.errorString();
    }
}

void read_replies(QUdpSocket &socket, ReplyRule rule,
                  const std::function<void(const DeviceInfo &)> &found)
{
    while (socket.hasPendingDatagrams()) {
        // Taken before the read, so an oversize datagram is still known by its full length after
        // the truncated receive.
        const qint64 size = socket.pendingDatagramSize();
        // Reading at most one byte more than allowed tells an oversize reply apart without
        // taking it into memory.
        const QNetworkDatagram datagram = socket.receiveDatagram(MAX_REPLY_BYTES + 1);
        QHostAddress from = datagram.senderAddress();
        bool is_ipv4 = false;
        // An IPv4-mapped IPv6 sender converts too, so both forms print as the same dotted text.
        const quint32 ipv4 = from.toIPv4Address(&is_ipv4);
        if (is_ipv4)
            from = QHostAddress(ipv4); // not "::ffff:a.b.c.d" should the socket be dual-stack
        const QString sender = from.toString();
        // The announced size and the bytes actually read are both checked; either one above the
        // limit refuses the reply.
        if (size > MAX_REPLY_BYTES || datagram.data().size() > MAX_REPLY_BYTES) {
            qCWarning(lcDiscovery).noquote()
                << QStringLiteral("discovery reply of %1 bytes from %2 refused (limit %3)")
                       .arg(size)
                       .arg(sender)
                       .arg(MAX_REPLY_BYTES);
            continue;
        }
        // A datagram the receive could not deliver is skipped without logging.
        if (!datagram.isValid())
            continue;
        if (const std::optional<DeviceInfo> device =
                parse_discovery_reply(datagram.data(), sender, rule))
            found(*device);
        else
            qCDebug(lcDiscovery).noquote() << "discovery reply from" << sender << "ignored";
    }
}

} // namespace discovery_socket
