/*
 * Turns raw platform answers into dark (true), light (false) or no answer.
 */
#include "core/platform/dark_mode_detection.h"

namespace platform {

std::optional<bool> dark_mode_from_defaults(const CommandResult &result)
{
    if (!result.started || !result.finished)
        return std::nullopt;
    return result.exit_code == 0 && result.output.contains("Dark");
}

std::optional<bool> dark_mode_from_registry(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    // Anything but the integer 1, including text that is not a number, counts as dark.
    return !(ok && number == 1);
}

} // namespace platform
