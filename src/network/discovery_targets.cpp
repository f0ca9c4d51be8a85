/*
 * Builds the list of addresses that discovery datagrams go to. defaults() gathers the broadcast
 * address of each IPv4 interface entry plus fixed private-network broadcasts. parse() reads a
 * comma-separated address[:port] list, and for_program() picks between the two by the environment
 * variable. Defaults always use DISCOVERY_PORT, while parse() may take a port from the entry. Both
 * drop duplicates and keep first-seen order.
 */
#include "network/discovery_targets.h"

#include "network/discovery_reply.h"
#include "network/network_log.h"

#include <QNetworkInterface>

namespace discovery_targets {

namespace {

void add_once(QList<DiscoveryTarget> &targets, const QHostAddress &address)
{
    const DiscoveryTarget target{address, DiscoveryTarget::DISCOVERY_PORT};
    // Null addresses, such as an interface entry without a broadcast, are skipped; equality covers
    // both address and port.
    if (!address.isNull() && !targets.contains(target))
        targets.append(target);
}

} // namespace

QList<DiscoveryTarget> defaults()
{
    QList<DiscoveryTarget> targets;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // Only the entry's own address decides the family; its broadcast may still be null,
            // which add_once() drops.
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                add_once(targets, entry.broadcast());
        }
    }
    static const char *const fixed[] = {"192.168.0.255",   "192.168.1.255", "192.168.2.255",
                                        "192.168.100.255", "192.168.200.255", "10.0.0.255",
                                        "10.0.1.255",      "172.16.0.255",    "172.16.1.255"};
    for (const char *address : fixed)
        add_once(targets, QHostAddress(QString::fromLatin1(address)));
    return targets;
}

QList<DiscoveryTarget> parse(const QString &text, QStringList *rejected)
{
    QList<DiscoveryTarget> targets;
    // SkipEmptyParts drops ",," but not " , ", hence the trim and the second emptiness check.
    const QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &raw : entries) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty())
            continue;
        const QStringList parts = entry.split(QLatin1Char(':'));
        QHostAddress address;
        std::optional<int> port = DiscoveryTarget::DISCOVERY_PORT;
        const bool address_ok = parts.size() <= 2 && address.setAddress(parts.first()) &&
                                address.protocol() == QAbstractSocket::IPv4Protocol;
        // A trailing colon gives an empty port text, which is rejected unless parse_port yields a
        // value.
        if (parts.size() == 2)
            port = parse_port(parts.at(1));
        if (!address_ok || !port) {
            if (rejected)
                rejected->append(entry);
            continue;
        }
        const DiscoveryTarget target{address, quint16(*port)};
        if (!targets.contains(target))
            targets.append(target);
    }
    return targets;
}

QList<DiscoveryTarget> for_program()
{
    // A variable that is set but empty still goes to parse(), giving an empty list and so no
    // targets at all.
    if (!qEnvironmentVariableIsSet(ENVIRONMENT_VARIABLE))
        return defaults();
    QStringList rejected;
    const QList<DiscoveryTarget> targets =
        parse(qEnvironmentVariable(ENVIRONMENT_VARIABLE), &rejected);
    if (!rejected.isEmpty())
        qCWarning(lcDiscovery).noquote()
            << QStringLiteral("%1: skipped entries that are not address[:port]: %2")
                   .arg(QLatin1String(ENVIRONMENT_VARIABLE), rejected.join(QStringLiteral(", ")));
    return targets;
}

} // namespace discovery_targets
