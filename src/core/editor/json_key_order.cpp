#include "core/editor/json_key_order.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

JsonKeyOrder::JsonKeyOrder(QByteArray json) : m_json(std::move(json)) {}

QStringList JsonKeyOrder::keys_of(const QString &section, const QJsonObject &object) const
{
    QStringList result;
    result.reserve(object.size());
    // Seen keys in a hash: a library list of tens of thousands of names must cost linear time.
    QSet<QString> seen;
    seen.reserve(object.size());
    const qsizetype start = section_start(section);
    if (start >= 0) {
        for (const QString &k : object_keys(start)) {
            if (object.contains(k) && !seen.contains(k)) {
                seen.insert(k);
                result.append(k);
            }
        }
    }
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!seen.contains(it.key()))
            result.append(it.key());
    }
    return result;
}

qsizetype JsonKeyOrder::section_start(const QString &section) const
{
    qsizetype i = skip_space(0);
    if (i >= m_json.size() || m_json[i] != '{')
        return -1;
    ++i;
    qsizetype found = -1;
    // A key written twice counts with its last value, as the parser takes it.
    while (true) {
        i = skip_space(i);
        if (i >= m_json.size() || m_json[i] != '"')
            return found;
        const qsizetype key_end = skip_string(i);
        const QString key = string_at(i, key_end);
        i = skip_space(key_end);
        if (i >= m_json.size() || m_json[i] != ':')
            return found;
        i = skip_space(i + 1);
        if (key == section)
            found = (i < m_json.size() && m_json[i] == '{') ? i : -1;
        i = skip_space(skip_value(i));
        if (i >= m_json.size() || m_json[i] != ',')
            return found;
        ++i;
    }
}

QStringList JsonKeyOrder::object_keys(qsizetype open) const
{
    QStringList keys;
    qsizetype i = open + 1;
    while (true) {
        i = skip_space(i);
        if (i >= m_json.size() || m_json[i] != '"')
            return keys;
        const qsizetype key_end = skip_string(i);
        keys.append(string_at(i, key_end));
        i = skip_space(key_end);
        if (i >= m_json.size() || m_json[i] != ':')
            return keys;
        i = skip_space(skip_value(skip_space(i + 1)));
        if (i >= m_json.size() || m_json[i] != ',')
            return keys;
        ++i;
    }
}

qsizetype JsonKeyOrder::skip_space(qsizetype i) const
{
    while (i < m_json.size() &&
           (m_json[i] == ' ' || m_json[i] == '\n' || m_json[i] == '\r' || m_json[i] == '\t'))
        ++i;
    return i;
}

// From the opening quote at i to just after the closing one.
qsizetype JsonKeyOrder::skip_string(qsizetype i) const
{
    ++i;
    while (i < m_json.size() && m_json[i] != '"')
        i += (m_json[i] == '\\') ? 2 : 1;
    return i + 1;
}

// From the first character of a value to just after it.
qsizetype JsonKeyOrder::skip_value(qsizetype i) const
{
    qsizetype depth = 0;
    while (i < m_json.size()) {
        const char c = m_json[i];
        if (c == '"') {
            i = skip_string(i);
            if (depth == 0)
                return i;
        } else if (c == '{' || c == '[') {
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return i; // a scalar ended by its container
            ++i;
            if (--depth == 0)
                return i;
        } else if (c == ',' && depth == 0) {
            return i;
        } else {
            ++i;
        }
    }
    return i;
}

QString JsonKeyOrder::string_at(qsizetype start, qsizetype end) const
{
    const qsizetype first = qMin(start + 1, m_json.size());
    const qsizetype last = qMin(end - 1, m_json.size()); // the closing quote, or the text's end
    const QByteArrayView inner(m_json.constData() + first, qMax<qsizetype>(0, last - first));
    // Most keys have no escapes: their bytes are the key (the document parsed, so they are
    // valid UTF-8).
    if (!inner.contains('\\'))
        return QString::fromUtf8(inner);
    // The JSON reader decodes the escapes exactly as it did for the document.
    const QByteArray wrapped = '[' + m_json.mid(start, end - start) + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}
