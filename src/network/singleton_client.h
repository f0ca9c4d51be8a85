#pragma once

#include <QByteArray>

#include <optional>

struct SingletonReply
{
    int status = 0;
    QByteArray body;
};

// One blocking HTTP/1.0 request to 127.0.0.1:port, the whole exchange bounded by timeout_ms.
// A listener that accepts and hangs up without a byte has not read the request and is asked
// again while time is left. No value when the connection fails, times out or the answer is
// not HTTP, and nothing is sent when the listener is another account's than `user`: the
// request would hand that account our file paths.
std::optional<SingletonReply> singleton_request(const QByteArray &method, const QByteArray &path,
                                                const QByteArray &body, int port, int timeout_ms,
                                                uint user);
