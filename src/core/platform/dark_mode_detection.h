#pragma once

#include "core/platform/command_runner.h"

#include <QVariant>

#include <optional>

namespace platform {

// The answer of `defaults read -g AppleInterfaceStyle`: dark when it ran, exited 0 and printed
// "Dark"; light when it ran and said anything else (light mode has no such key); no answer when
// it could not run.
std::optional<bool> dark_mode_from_defaults(const CommandResult &result);

// The registry value AppsUseLightTheme: 1 is light, any other value dark, absent no answer.
std::optional<bool> dark_mode_from_registry(const QVariant &value);

} // namespace platform
