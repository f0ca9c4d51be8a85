// One message of a device's log stream.
#include "network/log_message.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const LogMessage message =
        parse_log_message(QString::fromUtf8(fuzz_support::bytes(data, size)));
    (void)message.level.size();
    return 0;
}
