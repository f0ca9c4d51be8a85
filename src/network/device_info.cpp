/*
 * Formats a device's ip:port key and its display label, and registers the DeviceInfo meta-types
 * once per process.
 */
#include "network/device_info.h"

QString DeviceInfo::display_text() const
{
    return name.isEmpty() ? key() : name + QStringLiteral(" (") + key() + QLatin1Char(')');
}

QString DeviceInfo::key() const
{
    return ip + QLatin1Char(':') + QString::number(port);
}

void register_device_types()
{
    // The static is initialised only on the first call.
    static const bool registered = [] {
        qRegisterMetaType<DeviceInfo>();
        qRegisterMetaType<QList<DeviceInfo>>();
        return true;
    }();
    Q_UNUSED(registered);
}
