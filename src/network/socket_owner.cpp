/*
 * Tells which user owns a TCP socket by scanning the kernel's /proc/net/tcp and /proc/net/tcp6
 * tables. owner_of reads both tables a line at a time, and match_line decides each entry. It
 * parses the local and remote fields with parse_endpoint and parse_address, then compares them
 * with same, which treats an IPv4-mapped IPv6 address as its IPv4 form. peer_runs_as feeds
 * owner_of a connected socket's two ends, find_in_table applies the same match to text already in
 * memory, and kernel_form writes endpoints in the table's format.
 */
#include "network/socket_owner.h"

#include <QFile>
#include <QList>
#include <QTcpSocket>

#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace socket_owner {

namespace {

// Entries are about 150 bytes; a longer line is read in pieces, which match nothing.
constexpr qint64 MAX_LINE_BYTES = 1024;

// The kernel prints each 32-bit word of the address, which holds the bytes in network order,
// as a native integer; copying the parsed word back to memory restores the bytes.
std::optional<QHostAddress> parse_address(QByteArrayView hex)
{
    // 8 digits hold an IPv4 address and 32 an IPv6 one; any other length fails.
    if (hex.size() != 8 && hex.size() != 32)
        return std::nullopt;
    quint8 bytes[16] = {};
    for (qsizetype word = 0; word < hex.size() / 8; ++word) {
        bool ok = false;
        const quint32 value = hex.sliced(word * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        // On a little-endian machine, 0100007F parses to 0x0100007F and lands in memory as 7F 00
        // 00 01, that is 127.0.0.1.
        std::memcpy(bytes + word * 4, &value, 4);
    }
    if (hex.size() == 8) {
        quint32 ipv4 = 0;
        for (int i = 0; i < 4; ++i)
            ipv4 = (ipv4 << 8) | bytes[i];
        return QHostAddress(ipv4);
    }
    const QHostAddress ipv6(bytes);
    bool mapped = false;
    const quint32 ipv4 = ipv6.toIPv4Address(&mapped);
    // Unwrapping ::ffff:a.b.c.d lets an IPv4 peer listed in tcp6 compare equal to its plain IPv4
    // form.
    return mapped ? QHostAddress(ipv4) : ipv6;
}

std::optional<Endpoint> parse_endpoint(QByteArrayView text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const std::optional<QHostAddress> address = parse_address(text.first(colon));
    bool ok = false;
    // The port is hexadecimal too (1F90 is 8080), and anything above 0xffff is refused.
    const uint port = text.sliced(colon + 1).toUInt(&ok, 16);
    if (!address || !ok || port > 0xffff)
        return std::nullopt;
    return Endpoint{*address, quint16(port)};
}

QHostAddress plain(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(ipv4) : address;
}

bool same(const Endpoint &a, const Endpoint &b)
{
    return a.port == b.port && plain(a.address) == plain(b.address);
}

// One entry: "sl: local remote st tx:rx tr:when retrnsmt uid ...".
std::optional<uint> match_line(QByteArrayView line, const Endpoint &local, const Endpoint &remote)
{
    // simplified() drops the column padding and the newline. The header line fails the check
    // because its first field, sl, has no colon.
    const QList<QByteArray> fields = line.toByteArray().simplified().split(' ');
    if (fields.size() < 8 || !fields[0].endsWith(':'))
        return std::nullopt;
    const std::optional<Endpoint> own = parse_endpoint(fields[1]);
    const std::optional<Endpoint> other = parse_endpoint(fields[2]);
    if (!own || !other || !same(*own, local) || !same(*other, remote))
        return std::nullopt;
    bool ok = false;
    // Field 7 is the uid; a non-numeric one yields no match rather than uid 0.
    const uint uid = fields[7].toUInt(&ok);
    return ok ? std::optional<uint>(uid) : std::nullopt;
}

} // namespace

uint current_user()
{
#ifdef Q_OS_UNIX
    return uint(::geteuid());
#else
    return 0;
#endif
}

std::optional<uint> find_in_table(const QByteArray &table, const Endpoint &local,
                                  const Endpoint &remote)
{
    const QList<QByteArray> lines = table.split('\n');
    for (const QByteArray &line : lines) {
        if (const std::optional<uint> uid = match_line(line, local, remote))
            return uid;
    }
    return std::nullopt;
}

Owner owner_of(const Endpoint &local, const Endpoint &remote)
{
    bool read_any = false;
    // One readable table is enough to make a miss ABSENT rather than UNAVAILABLE.
    for (const char *path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        read_any = true;
        // Line by line: a busy machine lists many thousands of sockets and ours is found early
        // as often as late.
        // No atEnd(): the kernel reports the size of these files as 0.
        for (;;) {
            const QByteArray line = file.readLine(MAX_LINE_BYTES);
            if (line.isEmpty())
                break;
            if (const std::optional<uint> uid = match_line(line, local, remote))
                return {Lookup::FOUND, *uid};
        }
    }
    return {read_any ? Lookup::ABSENT : Lookup::UNAVAILABLE, 0};
}

bool peer_runs_as(const QTcpSocket &socket, uint user)
{
    // The peer's socket sees the ends the other way round: its own end is our peer address, and
    // its other end is our local one.
    const Owner owner = owner_of({socket.peerAddress(), socket.peerPort()},
                                 {socket.localAddress(), socket.localPort()});
    switch (owner.lookup) {
    case Lookup::FOUND:
        return owner.uid == user;
    case Lookup::ABSENT:
        return false;
    case Lookup::UNAVAILABLE:
        break;
    }
    return true;
}

QByteArray kernel_form(const Endpoint &endpoint)
{
    quint8 bytes[16] = {};
    int length = 4;
    bool ipv4 = false;
    const quint32 v4 = endpoint.address.toIPv4Address(&ipv4);
    // A mapped IPv6 address also converts to IPv4, so the protocol check keeps it in the 32-digit
    // form.
    if (ipv4 && endpoint.address.protocol() == QAbstractSocket::IPv4Protocol) {
        for (int i = 0; i < 4; ++i)
            bytes[i] = quint8(v4 >> (24 - 8 * i));
    } else {
        const Q_IPV6ADDR v6 = endpoint.address.toIPv6Address();
        std::memcpy(bytes, v6.c, 16);
        length = 16;
    }
    QByteArray text;
    for (int word = 0; word < length / 4; ++word) {
        quint32 value = 0;
        std::memcpy(&value, bytes + word * 4, 4);
        // Storing the bytes as a native word undoes parse_address. Digits are uppercase and padded
        // to 8, like the kernel's.
        text += QByteArray::number(value, 16).toUpper().rightJustified(8, '0');
    }
    return text + ':' + QByteArray::number(endpoint.port, 16).toUpper().rightJustified(4, '0');
}

} // namespace socket_owner
