#include "network/http_request_reader.h"

#include "network/http_head.h"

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
        qsizetype sep = 0;
        const qsizetype end = http_head::find_end(m_buffer, from, &sep);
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
    http_head::Head parsed;
    if (const int status = http_head::parse(head, m_max_body_bytes, &parsed)) {
        fail(status);
        return false;
    }
    m_method = parsed.method;
    m_path = parsed.path;
    // The target as sent: a "?" with nothing after it still makes another target.
    const qsizetype line_end = head.indexOf('\n');
    m_target = (line_end < 0 ? head : head.left(line_end)).split(' ').value(1);
    m_body_length = parsed.body_length;
    for (const auto &[name, value] : std::as_const(parsed.headers)) {
        m_header_names.append(name);
        m_header_values.append(value);
    }
    return true;
}
