// A file of a project as the project search reads it. The first byte picks the options, the
// bytes up to the first NUL are the search text, the rest is the file.
#include "core/workspace/text_file_scanner.h"
#include "core/workspace/line_matcher.h"
#include "fuzz_support.h"

#include <atomic>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz_support::bytes(data, size);
    const uint8_t flags = fuzz_support::take_byte(input);
    const qsizetype end = input.indexOf('\0');
    MatchOptions options;
    options.pattern =
        QString::fromUtf8(end < 0 ? input.left(8) : input.left(qMin<qsizetype>(end, 64)));
    options.case_sensitive = flags & 1;
    options.use_regex = flags & 2;
    options.whole_word = flags & 4;
    if (options.pattern.isEmpty())
        options.pattern = QStringLiteral("a");
    const QByteArray content = end < 0 ? input : input.mid(end + 1);
    const LineMatcher matcher(options);
    const std::atomic_bool stop{false};
    TextFileScanner scanner(matcher, stop);
    int last_line = 0;
    scanner.scan(fuzz_support::scratch_file(content),
                 [&](int line_number, const QString &line, LineHit hit) {
                     if (line_number <= last_line || hit.start < 0 || hit.end < hit.start ||
                         hit.end > line.size())
                         std::abort();
                     last_line = line_number;
                     return true;
                 });
    return 0;
}
