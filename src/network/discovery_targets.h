#pragma once

#include <QHostAddress>
#include <QList>
#include <QMetaType>

// Where a discovery datagram is sent.
struct DiscoveryTarget
{
    static constexpr quint16 DISCOVERY_PORT = 46951;

    QHostAddress address;
    quint16 port = DISCOVERY_PORT;

    bool operator==(const DiscoveryTarget &other) const = default;
};

Q_DECLARE_METATYPE(DiscoveryTarget)

namespace discovery_targets {

// Names the environment variable that replaces the whole list for the program.
inline constexpr char ENVIRONMENT_VARIABLE[] = "QRV_DISCOVERY_TARGETS";

// The list for real networks: the broadcast address of every IPv4 interface, then the nine
// fixed private-network broadcasts; each address once.
QList<DiscoveryTarget> defaults();

// Reads "address[:port]" entries separated by commas. Entries that are not an IPv4 address with
// an optional port 1..65535 are skipped and named in *rejected.
QList<DiscoveryTarget> parse(const QString &text, QStringList *rejected = nullptr);

// What a discovery run of the program uses: the environment variable's list when it is set
// (even when that list is empty), else defaults().
QList<DiscoveryTarget> for_program();

} // namespace discovery_targets
