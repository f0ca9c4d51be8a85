/*
 * Sends user-facing log lines to one process-wide handler when one is set. Without a handler, the
 * lines go to Qt's logging under the qrv.log category, at warning, debug or info level by
 * severity.
 */
#include "core/app_log.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppLog, "qrv.log")

namespace {
AppLogHandler &handler()
{
    // A function-local static, so the handler exists from its first use, whichever call comes
    // first.
    static AppLogHandler h;
    return h;
}
} // namespace

QString log_level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::Info:
        return QStringLiteral("info");
    case LogLevel::Success:
        return QStringLiteral("success");
    case LogLevel::Warn:
        return QStringLiteral("warn");
    case LogLevel::Error:
        return QStringLiteral("error");
    case LogLevel::Debug:
        return QStringLiteral("debug");
    }
    return QStringLiteral("info");
}

void app_log(LogLevel level, const QString &text)
{
    if (handler()) {
        handler()(level, text);
        return;
    }
    // Warn and Error both become Qt warnings, and Info and Success both become Qt info lines.
    if (level == LogLevel::Error || level == LogLevel::Warn)
        qCWarning(lcAppLog).noquote() << text;
    else if (level == LogLevel::Debug)
        qCDebug(lcAppLog).noquote() << text;
    else
        qCInfo(lcAppLog).noquote() << text;
}

void set_app_log_handler(AppLogHandler h)
{
    handler() = std::move(h);
}
