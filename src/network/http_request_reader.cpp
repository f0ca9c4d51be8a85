/*
 * Reads HTTP requests incrementally: parse finds the head's end, lets http_head::parse read the
 * request line, headers and body length, then completes once that many body bytes are buffered.
 * next clears the per-request fields and parses the leftover bytes. FAILED is final, and headers
 * sit in two parallel lists matched by index.
 */
#include "network/http_request_reader.h"

#include "network/http_head.h"

// Clearing the buffer leaves nothing to parse; the caller answers with m_error_status.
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

bool HttpRequestReader::keep_alive() const
{
    // These are substring tests: HTTP/1.0 stays open only with keep-alive, other versions unless
    // close appears, so "Keep-Alive, TE" keeps a 1.0 connection open.
    const QByteArray connection = header("connection").toLower();
    if (m_version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

HttpRequestReader::State HttpRequestReader::feed(const QByteArray &bytes)
{
    // Bytes fed while COMPLETE are not kept, so a keep-alive caller calls next() before feeding
    // more.
    if (m_state != State::READING)
        return m_state;
    m_buffer.append(bytes);
    return parse();
}

HttpRequestReader::State HttpRequestReader::next()
{
    if (m_state == State::FAILED)
        return m_state;
    m_state = State::READING;
    m_head_done = false;
    m_scanned = 0;
    m_body_length = 0;
    m_method.clear();
    m_target.clear();
    m_path.clear();
    m_query.clear();
    m_version.clear();
    m_body.clear();
    m_header_names.clear();
    m_header_values.clear();
    return parse();
}

HttpRequestReader::State HttpRequestReader::parse()
{
    if (!m_head_done) {
        // Blank lines before a request are allowed and skipped.
        while (m_buffer.startsWith("\r\n") || m_buffer.startsWith('\n'))
            m_buffer.remove(0, m_buffer.startsWith('\n') ? 1 : 2);
        // Search only bytes not searched before, so a byte-by-byte sender costs linear time.
        const qsizetype from = qMax<qsizetype>(0, m_scanned - 3);
        qsizetype sep = 0;
        // A negative end means no separator yet; otherwise end is the head length and sep the
        // separator's length.
        const qsizetype end = http_head::find_end(m_buffer, from, &sep);
        if (end < 0) {
            m_scanned = m_buffer.size();
            if (m_buffer.size() > m_max_header_bytes)
                return fail(431);
            return m_state;
        }
        if (end > m_max_header_bytes)
            return fail(431);
        if (!parse_head(m_buffer.left(end)))
            return m_state;
        m_head_done = true;
        m_buffer.remove(0, end + sep);
    }

    // With a body length of 5 and 8 bytes buffered, 5 become the body and 3 wait for next(); a
    // zero length completes at once.
    if (m_buffer.size() >= m_body_length) {
        m_body = m_buffer.left(m_body_length);
        m_buffer.remove(0, m_body_length);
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
    m_query = parsed.query;
    m_version = parsed.version;
    // The target as sent: a "?" with nothing after it still makes another target.
    const qsizetype line_end = head.indexOf('\n');
    // This is the second space-separated field of the request line, empty if absent: for "GET /a?
    // HTTP/1.1" it is "/a?".
    m_target = (line_end < 0 ? head : head.left(line_end)).split(' ').value(1);
    m_body_length = parsed.body_length;
    for (const auto &[name, value] : std::as_const(parsed.headers)) {
        m_header_names.append(name);
        m_header_values.append(value);
    }
    return true;
}
