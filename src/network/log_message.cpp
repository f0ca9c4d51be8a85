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
        if (level.size() == k.size() && level == QStringView(k))
            return k;
    }
    return level.toString();
}

bool is_space(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The stream's usual entry is a flat object of plain strings. This reads exactly that form
// (no escapes, no other kinds of value) without building a document, and answers false for
// anything else, which then goes to the full parser.
bool scan_flat_object(const QString &raw, LogMessage &entry, bool *has_message)
{
    // constData(), not utf16(): the latter may copy the text to terminate it.
    const char16_t *p = reinterpret_cast<const char16_t *>(raw.constData());
    const char16_t *const end = p + raw.size();
    const auto skip_space = [&] {
        while (p < end && is_space(*p))
            ++p;
    };
    // A string without escapes or control characters; p is on its opening quote.
    const auto read_string = [&](QStringView *out) {
        if (p >= end || *p != u'"')
            return false;
        const char16_t *start = ++p;
        while (p < end) {
            const char16_t c = *p;
            if (c == u'"')
                break;
            if (c == u'\\' || c < 0x20)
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
    if (p >= end || *p != u'{')
        return false;
    ++p;
    skip_space();
    std::optional<QStringView> type, level, message;
    if (p < end && *p == u'}') {
        ++p;
    } else {
        while (true) {
            QStringView key, value;
            skip_space();
            if (!read_string(&key))
                return false;
            skip_space();
            if (p >= end || *p != u':')
                return false;
            ++p;
            skip_space();
            if (!read_string(&value))
                return false;
            if (key == u"type")
                type = value;
            else if (key == u"level")
                level = value;
            else if (key == u"message")
                message = value;
            skip_space();
            if (p < end && *p == u',') {
                ++p;
                continue;
            }
            if (p < end && *p == u'}') {
                ++p;
                break;
            }
            return false;
        }
    }
    skip_space();
    if (p != end)
        return false;
    if (type == u"print")
        entry.type = LogMessage::Type::PRINT;
    else if (type == u"nlog")
        entry.type = LogMessage::Type::NLOG;
    if (level)
        entry.level = level_text(*level);
    // Without a message member the caller takes the whole text.
    *has_message = message.has_value();
    if (message)
        entry.message = message->toString();
    return true;
}

// Any JSON object, through the full parser; false for anything else.
bool read_json_object(const QString &raw, LogMessage &entry)
{
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(raw.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return false;
    const QJsonObject object = json.object();
    const QString type = member_text(object, QStringLiteral("type"), QStringLiteral("syslog"));
    if (type == QLatin1String("print"))
        entry.type = LogMessage::Type::PRINT;
    else if (type == QLatin1String("nlog"))
        entry.type = LogMessage::Type::NLOG;
    entry.level = member_text(object, QStringLiteral("level"), QStringLiteral("info"));
    entry.message = member_text(object, QStringLiteral("message"), raw);
    return true;
}

} // namespace

LogMessage parse_log_message(const QString &raw)
{
    LogMessage entry;
    bool has_message = false;
    // Only an object can be one; plain lines skip the parsers.
    if (QStringView(raw).trimmed().startsWith(QLatin1Char('{')) &&
        !scan_flat_object(raw, entry, &has_message))
        has_message = read_json_object(raw, entry);
    // The raw text is copied only where it is the message: on a fast stream it was made by
    // another thread, and touching its reference count costs more than reading it.
    if (!has_message)
        entry.message = raw;
    return entry;
}
