#pragma once

#include <QByteArray>
#include <QHostAddress>

#include <optional>

class QTcpSocket;

// Which user account owns a TCP socket on this machine. Linux lists every socket of the network
// namespace in /proc/net/tcp and /proc/net/tcp6 with its owner's uid; elsewhere nothing is
// known. Loopback peers are local processes, so this tells whose program is at the other end.
namespace socket_owner {

struct Endpoint
{
    QHostAddress address;
    quint16 port = 0;
};

enum class Lookup
{
    FOUND,
    // The tables were read and hold no such socket.
    ABSENT,
    // No table could be read (not Linux, or /proc is missing).
    UNAVAILABLE,
};

struct Owner
{
    Lookup lookup = Lookup::UNAVAILABLE;
    uint uid = 0;
};

// The account this process runs as.
uint current_user();

// The owner of the socket whose own end is `local` and whose other end is `remote`, as the
// socket's process sees them.
Owner owner_of(const Endpoint &local, const Endpoint &remote);

// Whether the program at the other end of a connected loopback socket runs as `user`: the other
// end's socket belongs to it. Where the system does not say who owns a socket, every peer
// counts as the user's; where it says the socket is not there, none does.
bool peer_runs_as(const QTcpSocket &socket, uint user);

// One table's text (the header line and one line per socket) searched the same way; IPv4
// addresses written in an IPv6 table as ::ffff:a.b.c.d match their IPv4 form.
std::optional<uint> find_in_table(const QByteArray &table, const Endpoint &local,
                                  const Endpoint &remote);

// A table entry's address as the kernel writes it: 8 or 32 hexadecimal digits (each group of 8
// is one machine word) followed by a colon and 4 hexadecimal digits of the port. For tests.
QByteArray kernel_form(const Endpoint &endpoint);

} // namespace socket_owner
