// data/editor/completions.json, as both readers take it.
#include "core/editor/completion_data.h"
#include "fuzz_support.h"

// Both readers take a path, so the input bytes go to a scratch file first and the same file is
// read twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz_support::scratch_file(fuzz_support::bytes(data, size));
    const completion_data::ApiWords words = completion_data::read_api_words(path);
    const completion_data::Items items = completion_data::read_items(path);
    (void)words.words.size();
    // Each item's display text is built only so that code runs too.
    for (const CompletionItem &item : items.items)
        (void)item.display_text();
    return 0;
}
