// An upload to the simulator: the first line is the Content-Type header, the rest the body.
#include "multipart_form.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz_support::bytes(data, size);
    // Input before the first newline is the Content-Type, after it the body; with no newline the
    // body is empty.
    const qsizetype line_end = input.indexOf('\n');
    const QByteArray content_type = line_end < 0 ? input : input.left(line_end);
    const QByteArray body = line_end < 0 ? QByteArray() : input.mid(line_end + 1);
    QString error;
    const auto form = MultipartForm::parse(content_type, body, &error);
    if (form) {
        // A part's content can never be longer than the body it came from; an empty name is tried
        // too.
        for (const QByteArray &name : {QByteArray("file"), QByteArray("path"), QByteArray()}) {
            if (const MultipartForm::Part *part = form->part(name);
                part && part->content.size() > body.size())
                std::abort();
        }
    } else if (error.isEmpty()) {
        // A failed parse must leave an error message.
        std::abort();
    }
    return 0;
}
