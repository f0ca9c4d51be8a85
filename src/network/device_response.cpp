/*
 * Builds DeviceResponse values and reads device reply bodies as JSON of any kind, as a variant, or
 * as an object member turned into text.
 */
#include "network/device_response.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

DeviceResponse DeviceResponse::ok(const QVariant &data)
{
    return DeviceResponse{true, data, QString()};
}

DeviceResponse DeviceResponse::failure(const QString &error)
{
    return DeviceResponse{false, QVariant(), error};
}

namespace device_reply {

std::optional<QJsonValue> json(const QByteArray &body)
{
    // Wrapping the reply in an array lets one parser take bare numbers, texts and literals too.
    QJsonParseError error{};
    // The body "5" becomes [5], one element. "1,2" becomes [1,2], two elements, and is refused. An
    // empty body becomes [], no element, and gives no value.
    const QJsonDocument document = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1)
        return std::nullopt;
    return document.array().first();
}

QVariant data(const QByteArray &body)
{
    if (const std::optional<QJsonValue> value = json(body))
        return value->toVariant();
    return QString::fromUtf8(body);
}

QString text_member(const QJsonValue &object, const QString &key)
{
    const QJsonValue value = object.toObject().value(key);
    if (value.isString())
        return value.toString();
    // For example, 3 becomes "3" and true becomes "true".
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

} // namespace device_reply
