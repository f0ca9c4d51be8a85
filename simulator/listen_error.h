#pragma once

#include <QHostAddress>
#include <QString>

// "<what> <address>:<port>: <reason>", the text a failed bind is reported with.
inline QString listen_error(const char *what, const QHostAddress &address, quint16 port,
                            const QString &reason)
{
    return QStringLiteral("%1 %2:%3: %4")
        .arg(QLatin1String(what), address.toString())
        .arg(port)
        .arg(reason);
}
