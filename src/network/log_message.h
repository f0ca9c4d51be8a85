#pragma once

#include <QString>

// One entry of a device's log stream, sorted by its type.
struct LogMessage
{
    enum class Type
    {
        SYSLOG,
        PRINT,
        NLOG,
    };

    Type type = Type::SYSLOG;
    QString level = QStringLiteral("info");
    QString message;
};

// A JSON object gives its type ("print", "nlog", anything else syslog), level ("info" when
// missing) and message (the whole raw text when missing); anything else is a syslog line at
// level "info" with the raw text.
LogMessage parse_log_message(const QString &raw);
