#include "network/log_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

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

// The usual levels, shared rather than allocated for every message.
QString level_text(QStringView level)
{
    static const QString known[] = {QStringLiteral("info"), QStringLiteral("warn"),
                                    QStringLiteral("error"), QStringLiteral("debug"),
                                    QStringLiteral("success")};
    for (const QString &k : known) {
        if (level == k)
            return k;
    }
    return level.toString();
}

bool is_space(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// The stream's usual entry is a flat object of plain strings. This reads exactly that form
// (no escapes, no other kinds of value) without building a document, and answers false for
// anything else, which then goes to the full parser.
bool scan_flat_object(const QString &raw, LogMessage &entry)
{
    const QChar *p = raw.constData();
    const QChar *const end = p + raw.size();
    const auto skip_space = [&] {
        while (p < end && is_space(*p))
            ++p;
    };
    // A string without escapes; p is on its opening quote.
    const auto read_string = [&](QStringView *out) {
        if (p >= end || *p != QLatin1Char('"'))
            return false;
        const QChar *start = ++p;
        while (p < end && *p != QLatin1Char('"')) {
            if (*p == QLatin1Char('\\') || p->unicode() < 0x20)
                return false;
            ++p;
        }
        if (p >= end)
            return false;
        *out = QStringView(start, p);
        ++p;
        return true;
    };

    skip_space();
    if (p >= end || *p != QLatin1Char('{'))
        return false;
    ++p;
    skip_space();
    std::optional<QStringView> type, level, message;
    if (p < end && *p == QLatin1Char('}')) {
        ++p;
    } else {
        while (true) {
            QStringView key, value;
            skip_space();
            if (!read_string(&key))
                return false;
            skip_space();
            if (p >= end || *p != QLatin1Char(':'))
                return false;
            ++p;
            skip_space();
            if (!read_string(&value))
                return false;
            if (key == QLatin1String("type"))
                type = value;
            else if (key == QLatin1String("level"))
                level = value;
            else if (key == QLatin1String("message"))
                message = value;
            skip_space();
            if (p < end && *p == QLatin1Char(',')) {
                ++p;
                continue;
            }
            if (p < end && *p == QLatin1Char('}')) {
                ++p;
                break;
            }
            return false;
        }
    }
    skip_space();
    if (p != end)
        return false;
    if (type == QLatin1String("print"))
        entry.type = LogMessage::Type::PRINT;
    else if (type == QLatin1String("nlog"))
        entry.type = LogMessage::Type::NLOG;
    if (level)
        entry.level = level_text(*level);
    if (message)
        entry.message = message->toString();
    return true;
}

} // namespace

LogMessage parse_log_message(const QString &raw)
{
    LogMessage entry;
    entry.message = raw;
    // Only an object can be one; skip the parser for plain lines.
    if (!QStringView(raw).trimmed().startsWith(QLatin1Char('{')))
        return entry;
    if (scan_flat_object(raw, entry))
        return entry;
    entry = LogMessage();
    entry.message = raw;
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
