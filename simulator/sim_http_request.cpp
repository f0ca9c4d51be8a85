/*
 * Accumulates connection bytes in m_buffer, parses the head once its end is found, then waits
 * until m_body_length bytes follow it. fail() empties the buffer and makes FAILED final, since
 * feed and next both return early in that state.
 */
#include "sim_http_request.h"

#include "network/http_head.h"

SimHttpRequest::State SimHttpRequest::fail(int status)
{
    m_state = State::FAILED;
    m_error_status = status;
    m_buffer.clear();
    return m_state;
}

QByteArray SimHttpRequest::header(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &h : m_headers) {
        if (h.first == lower)
            return h.second;
    }
    return {};
}

bool SimHttpRequest::has_header(const QByteArray &name) const
{
    const QByteArray lower = name.toLower();
    for (const auto &h : m_headers) {
        if (h.first == lower)
            return true;
    }
    return false;
}

bool SimHttpRequest::keep_alive() const
{
    const QByteArray connection = header("connection").toLower();
    // HTTP/1.0 keeps the connection only when keep-alive is named; later versions keep it unless
    // close is named, so "Connection: Keep-Alive, Close" on HTTP/1.1 closes.
    if (m_version == "HTTP/1.0")
        return connection.contains("keep-alive");
    return !connection.contains("close");
}

SimHttpRequest::State SimHttpRequest::feed(const QByteArray &bytes)
{
    if (m_state != State::READING)
        return m_state;
    m_buffer.append(bytes);
    return parse();
}

SimHttpRequest::State SimHttpRequest::next()
{
    if (m_state == State::FAILED)
        return m_state;
    m_state = State::READING;
    m_head_done = false;
    m_scanned = 0;
    m_body_length = 0;
    m_method.clear();
    m_path.clear();
    m_query.clear();
    m_version.clear();
    m_body.clear();
    m_headers.clear();
    // A pipelined request already buffered may come out complete, or failed, straight away.
    return parse();
}

SimHttpRequest::State SimHttpRequest::parse()
{
    if (!m_head_done) {
        // Blank lines before a request are allowed and skipped.
        while (m_buffer.startsWith("\r\n") || m_buffer.startsWith('\n'))
            m_buffer.remove(0, m_buffer.startsWith('\n') ? 1 : 2);
        // Search only bytes not searched before, so a byte-by-byte sender costs linear time.
        const qsizetype from = qMax<qsizetype>(0, m_scanned - 3);
        qsizetype sep = 0;
        const qsizetype end = http_head::find_end(m_buffer, from, &sep);
        if (end < 0) {
            m_scanned = m_buffer.size();
            // With no end found yet, more than 32 KiB of head is refused with 431 instead of
            // letting the buffer grow without limit.
            if (m_buffer.size() > MAX_HEAD_BYTES)
                return fail(431);
            return m_state;
        }
        if (end > MAX_HEAD_BYTES)
            return fail(431);
        if (!parse_head(m_buffer.left(end)))
            return m_state;
        m_head_done = true;
        m_buffer.remove(0, end + sep);
    }
    // A body length of 0 completes the request as soon as the head is read; any extra bytes stay
    // buffered for next().
    if (m_buffer.size() >= m_body_length) {
        m_body = m_buffer.left(m_body_length);
        m_buffer.remove(0, m_body_length);
        m_state = State::COMPLETE;
    }
    return m_state;
}

bool SimHttpRequest::parse_head(const QByteArray &head)
{
    http_head::Head parsed;
    if (const int status = http_head::parse(head, MAX_BODY_BYTES, &parsed)) {
        fail(status);
        return false;
    }
    m_method = parsed.method;
    m_path = parsed.path;
    m_query = parsed.query;
    m_version = parsed.version;
    m_headers = parsed.headers;
    m_body_length = parsed.body_length;
    return true;
}
