// A discovery reply as any host on the network may send it.
#include "network/discovery_reply.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray datagram = fuzz_support::bytes(data, size);
    // Both reply rules parse the same datagram; any device found must have a port in 1 to 65535,
    // else abort marks the input as a crash.
    for (const ReplyRule rule : {ReplyRule::TEXT_PORT, ReplyRule::ANY_TEXT_IS_DEVICE}) {
        const auto device = parse_discovery_reply(datagram, QStringLiteral("127.0.0.2"), rule);
        if (device && (device->port < 1 || device->port > 65535))
            std::abort();
        if (device)
            (void)device->display_text();
    }
    // The bare port parser gets the same range check on the datagram as UTF-8 text.
    if (const auto port = parse_port(QString::fromUtf8(datagram));
        port && (*port < 1 || *port > 65535))
        std::abort();
    return 0;
}
