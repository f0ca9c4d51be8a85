#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// A device agent: where its HTTP API listens and what it says about itself.
struct DeviceInfo
{
    static constexpr int DEFAULT_PORT = 46952;

    QString ip;
    int port = DEFAULT_PORT;
    QString name;
    QString version;
    QString device_id;

    // "name (ip:port)", or "ip:port" without a name.
    QString display_text() const;
    // ip:port, which tells devices apart in lists.
    QString key() const;

    bool operator==(const DeviceInfo &other) const = default;
};

Q_DECLARE_METATYPE(DeviceInfo)

// Makes DeviceInfo and lists of it usable in queued signals; cheap to call repeatedly.
void register_device_types();
