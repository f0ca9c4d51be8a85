#include "network/http_request_reader.h"

#include <QList>

namespace {

bool is_token(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '!' ||
                        c == '#' || c == '$' || c == '%' || c == '&' || c == '\'' || c == '*' ||
                        c == '+' || c == '^' || c == '`' || c == '|' || c == '~';
        if (!ok)
            return false;
    }
    return true;
}

bool is_printable_line(const QByteArray &line)
{
    for (char c : line) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f)
            return false;
    }
    return true;
}

} // namespace

HttpRequestReader::State HttpRequestReader::fail(int status)
{
    m_state = State::FAILED;
    m_error_status = status;
    m_buffer.clear();
    return m_state;
}

bool HttpRequestReader::has_header(const QByteArray &name) const
{
    return m_header_names.contains(name.toLower());
}

QByteArray HttpRequestReader::header(const QByteArray &name) const
{
    const qsizetype index = m_header_names.indexOf(name.toLower());
    return index < 0 ? QByteArray() : m_header_values.at(index);
}

HttpRequestReader::State HttpRequestReader::feed(const QByteArray &bytes)
{
    if (m_state != State::READING)
        return m_state;
    m_buffer.append(bytes);

    if (!m_head_done) {
        // Search only the new bytes (and the three before them), so a byte-by-byte sender costs
        // linear time.
        const qsizetype from = qMax<qsizetype>(0, m_buffer.size() - bytes.size() - 3);
        qsizetype end = m_buffer.indexOf("\r\n\r\n", from);
        qsizetype sep = 4;
        const qsizetype bare = m_buffer.indexOf("\n\n", from);
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            sep = 2;
        }
        if (end < 0) {
            if (m_buffer.size() > MAX_HEADER_BYTES)
                return fail(431);
            return m_state;
        }
        if (end > MAX_HEADER_BYTES)
            return fail(431);
        if (!parse_head(m_buffer.left(end)))
            return m_state;
        m_head_done = true;
        m_buffer.remove(0, end + sep);
    }

    if (m_buffer.size() >= m_body_length) {
        m_body = m_buffer.left(m_body_length);
        m_buffer.clear();
        m_state = State::COMPLETE;
    }
    return m_state;
}

bool HttpRequestReader::parse_head(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!is_printable_line(line)) {
            fail(400);
            return false;
        }
    }

    const QList<QByteArray> parts = lines.first().split(' ');
    if (parts.size() != 3 || !is_token(parts[0]) || !parts[1].startsWith('/') ||
        !parts[2].startsWith("HTTP/1.")) {
        fail(400);
        return false;
    }
    m_method = parts[0];
    m_target = parts[1];
    const qsizetype query = parts[1].indexOf('?');
    m_path = query < 0 ? parts[1] : parts[1].left(query);

    bool have_length = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !is_token(line.left(colon))) {
            fail(400);
            return false;
        }
        const QByteArray name = line.left(colon).toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        m_header_names.append(name);
        m_header_values.append(value);
        if (name == "transfer-encoding") {
            // Chunked bodies are never sent by our own client.
            fail(501);
            return false;
        }
        if (name != "content-length")
            continue;
        bool ok = !value.isEmpty();
        for (char c : value)
            ok = ok && c >= '0' && c <= '9';
        // More than 15 digits is over any limit and must not overflow the conversion.
        if (ok && value.size() > 15) {
            fail(413);
            return false;
        }
        const qsizetype length = ok ? value.toLongLong(&ok) : -1;
        if (!ok || (have_length && length != m_body_length)) {
            fail(400);
            return false;
        }
        if (length > m_max_body_bytes) {
            fail(413);
            return false;
        }
        have_length = true;
        m_body_length = length;
    }
    return true;
}
