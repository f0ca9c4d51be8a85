// A request as a client of the local services (or of the simulator) may send it, in pieces of
// any size, with keep-alive requests after it.
#include "fuzz_support.h"
#include "network/http_request_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz_support::bytes(data, size);
    const int piece = 1 + fuzz_support::take_byte(input);
    const qsizetype max_body = qsizetype(fuzz_support::take_byte(input)) * 16;
    HttpRequestReader reader(max_body, 512);
    for (qsizetype at = 0; at < input.size(); at += piece) {
        if (reader.feed(input.mid(at, piece)) != HttpRequestReader::State::READING)
            break;
    }
    for (int request = 0; request < 16; ++request) {
        const auto state = reader.state();
        if (state == HttpRequestReader::State::FAILED) {
            const int status = reader.error_status();
            if (status < 400 || status > 599)
                std::abort();
            break;
        }
        if (state != HttpRequestReader::State::COMPLETE)
            break;
        if (reader.body().size() > max_body || !reader.path().startsWith('/'))
            std::abort();
        (void)reader.keep_alive();
        (void)reader.header("content-length");
        reader.next();
    }
    return 0;
}
