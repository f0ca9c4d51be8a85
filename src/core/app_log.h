#pragma once

#include <QString>

#include <functional>

// User-facing outcomes ("打开图像: …") go to the log panel. The core cannot see the panel, so the
// main window installs a handler; without one the lines go to the console.
enum class LogLevel
{
    Info,
    Success,
    Warn,
    Error,
    Debug
};

using AppLogHandler = std::function<void(LogLevel, const QString &)>;

void app_log(LogLevel level, const QString &text);
void set_app_log_handler(AppLogHandler handler);
QString log_level_name(LogLevel level);
