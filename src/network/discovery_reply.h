#pragma once

#include "network/device_info.h"

#include <QByteArray>

#include <optional>

// How a reply that is not a JSON object is read.
enum class ReplyRule
{
    // "word:port" gives that port, a single word the default port, anything else is ignored
    // (the finder's runs).
    TEXT_PORT,
    // Every such reply is a device on the default port (the blocking run).
    ANY_TEXT_IS_DEVICE,
};

// The device a discovery reply from sender names, or no value when the reply is ignored (not
// UTF-8, or a port that is not one).
std::optional<DeviceInfo> parse_discovery_reply(const QByteArray &datagram, const QString &sender,
                                                ReplyRule rule);

// A decimal port number 1..65535 (surrounding blanks allowed), or no value.
std::optional<int> parse_port(const QString &text);
