#pragma once

#include <QString>

#include <array>

// The log panel's levels and the theme colours they are drawn in; any other level name is
// drawn as "info".
namespace log_levels {

enum Level
{
    Info,
    Warn,
    Error,
    Debug,
    Success,
    Count
};

inline constexpr std::array<const char *, Count> NAMES{"info", "warn", "error", "debug",
                                                       "success"};
inline constexpr std::array<const char *, Count> COLOR_TOKENS{"log_info", "log_warn", "log_error",
                                                              "log_debug", "log_success"};

inline int from_name(const QString &name)
{
    for (int i = 0; i < Count; ++i) {
        if (name == QLatin1String(NAMES[size_t(i)]))
            return i;
    }
    return Info;
}

} // namespace log_levels
