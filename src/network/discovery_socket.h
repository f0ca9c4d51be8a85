#pragma once

#include "network/device_info.h"
#include "network/discovery_reply.h"
#include "network/discovery_targets.h"

#include <functional>

class QUdpSocket;

// What the finder's runs and the blocking run share: the socket, the datagram, the replies.
namespace discovery_socket {

// The 16 ASCII bytes every agent answers.
inline constexpr char DATAGRAM[] = "QUORVIA_DISCOVER";
// A reply longer than this is not read.
inline constexpr qint64 MAX_REPLY_BYTES = 1024;

// Binds any local IPv4 address on an ephemeral port; a failed bind is logged and the socket can
// still send.
void open(QUdpSocket &socket);
// Sends the datagram to each target once; failed sends are logged and skipped.
void send(QUdpSocket &socket, const QList<DiscoveryTarget> &targets);
// Reads every pending datagram and hands each device it names to found, in arrival order.
void read_replies(QUdpSocket &socket, ReplyRule rule,
                  const std::function<void(const DeviceInfo &)> &found);

} // namespace discovery_socket
