/*
 * Turns a discovery datagram into a DeviceInfo, refusing invalid UTF-8. A JSON object supplies the
 * port, name, version and id, with a fallback key for name and version. Any other text depends on
 * the ReplyRule. ANY_TEXT_IS_DEVICE takes the sender on the default port. Otherwise a second
 * colon-separated field must be a valid port.
 */
#include "network/discovery_reply.h"

#include "network/device_response.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// The first of the keys whose member is present and not empty.
QString first_text_member(const QJsonObject &reply, const QString &key, const QString &fallback)
{
    const QString first = device_reply::text_member(reply, key);
    return first.isEmpty() ? device_reply::text_member(reply, fallback) : first;
}

std::optional<int> port_member(const QJsonObject &reply)
{
    const QJsonValue value = reply.value(QStringLiteral("port"));
    // A missing or null port means the default port, and a string goes through parse_port. A
    // number must be a whole value from 1 to 65535: 8080 is kept and 80.5 is refused. A boolean or
    // an object gives -1 and is refused.
    if (value.isUndefined() || value.isNull())
        return DeviceInfo::DEFAULT_PORT;
    if (value.isString())
        return parse_port(value.toString());
    const double number = value.toDouble(-1);
    if (number >= 1 && number <= 65535 && number == double(int(number)))
        return int(number);
    return std::nullopt;
}

} // namespace

std::optional<int> parse_port(const QString &text)
{
    const QString trimmed = text.trimmed();
    // More than five characters are refused before toInt(), so very long digit strings never reach
    // it. " 80 " gives 80, and "007" gives 7.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int port = trimmed.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

std::optional<DeviceInfo> parse_discovery_reply(const QByteArray &datagram, const QString &sender,
                                                ReplyRule rule)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(datagram);
    if (decoder.hasError())
        return std::nullopt;

    DeviceInfo device;
    device.ip = sender;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(datagram, &error);
    if (error.error == QJsonParseError::NoError && json.isObject()) {
        const QJsonObject reply = json.object();
        const std::optional<int> port = port_member(reply);
        if (!port)
            return std::nullopt;
        device.port = *port;
        device.name = first_text_member(reply, QStringLiteral("name"), QStringLiteral("devname"));
        device.version =
            first_text_member(reply, QStringLiteral("version"), QStringLiteral("zeversion"));
        device.device_id = device_reply::text_member(reply, QStringLiteral("deviceid"));
        return device;
    }

    if (rule == ReplyRule::ANY_TEXT_IS_DEVICE)
        return device;
    // "phone:8080" gives port 8080. "phone" alone keeps the default port. "phone:x" is refused. In
    // "a:80:b" only the second field is read.
    const QStringList fields = text.trimmed().split(QLatin1Char(':'));
    if (fields.size() >= 2) {
        const std::optional<int> port = parse_port(fields.at(1));
        if (!port)
            return std::nullopt;
        device.port = *port;
    }
    return device;
}
