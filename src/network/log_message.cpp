#include "network/log_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Members that are not text are written out as text.
QString member_text(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return fallback;
    const QJsonValue value = *it;
    if (value.isString())
        return value.toString();
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isNull())
        return QStringLiteral("null");
    return value.toVariant().toString();
}

} // namespace

LogMessage parse_log_message(const QString &raw)
{
    LogMessage entry;
    entry.message = raw;
    // Only an object can be one; skip the parser for plain lines.
    if (!raw.startsWith(QLatin1Char('{')))
        return entry;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(raw.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return entry;
    const QJsonObject object = json.object();
    const QString type = member_text(object, QStringLiteral("type"), QStringLiteral("syslog"));
    if (type == QLatin1String("print"))
        entry.type = LogMessage::Type::PRINT;
    else if (type == QLatin1String("nlog"))
        entry.type = LogMessage::Type::NLOG;
    entry.level = member_text(object, QStringLiteral("level"), QStringLiteral("info"));
    entry.message = member_text(object, QStringLiteral("message"), raw);
    return entry;
}
