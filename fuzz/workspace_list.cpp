// workspaces.json as the explorer reads it; what it read writes back and reads the same.
#include "core/workspace/workspace_list.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz_support::scratch_file(fuzz_support::bytes(data, size));
    const workspace_list::ReadResult first = workspace_list::read(path);
    const QString copy = path + QStringLiteral(".copy");
    if (!workspace_list::write(copy, first.paths).isEmpty())
        return 0;
    const workspace_list::ReadResult again = workspace_list::read(copy);
    if (again.paths != first.paths || !again.error.isEmpty())
        std::abort();
    return 0;
}
