#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// The result of a device call. Device calls never throw: they answer with one of these.
struct DeviceResponse
{
    bool success = false;
    // The parsed JSON reply (as QVariant: map, list, number, bool, text), the reply text when it
    // is not JSON, or no value (invalid) when the call has no data.
    QVariant data;
    // The failure text; empty on success.
    QString error;

    static DeviceResponse ok(const QVariant &data = QVariant());
    static DeviceResponse failure(const QString &error);
};

Q_DECLARE_METATYPE(DeviceResponse)

namespace device_reply {

// The reply as a JSON value of any kind (object, array, number, text, true/false/null), or no
// value when it is not JSON.
std::optional<QJsonValue> json(const QByteArray &body);
// The JSON value as a variant, else the reply decoded as UTF-8.
QVariant data(const QByteArray &body);
// An object member as text: strings as they are, numbers and booleans written out, anything
// else empty.
QString text_member(const QJsonValue &object, const QString &key);

} // namespace device_reply
