#include "sim_http_request.h"

namespace {

bool is_token(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || QByteArrayView("-_.!#$%&'*+^`|~").contains(c);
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
        qsizetype end = m_buffer.indexOf("\r\n\r\n", from);
        qsizetype sep = 4;
        const qsizetype bare = m_buffer.indexOf("\n\n", from);
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            sep = 2;
        }
        if (end < 0) {
            m_scanned = m_buffer.size();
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
    if (m_buffer.size() >= m_body_length) {
        m_body = m_buffer.left(m_body_length);
        m_buffer.remove(0, m_body_length);
        m_state = State::COMPLETE;
    }
    return m_state;
}

bool SimHttpRequest::parse_head(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    if (lines.size() > MAX_HEADERS + 1) {
        fail(431);
        return false;
    }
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
        (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0")) {
        fail(400);
        return false;
    }
    m_method = parts[0];
    m_version = parts[2];
    const qsizetype query = parts[1].indexOf('?');
    m_path = query < 0 ? parts[1] : parts[1].left(query);
    m_query = query < 0 ? QByteArray() : parts[1].mid(query + 1);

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
        m_headers.append({name, value});
        if (name == "transfer-encoding") {
            // Every client of the agent sends a length; chunked bodies are not taken.
            fail(501);
            return false;
        }
        if (name != "content-length")
            continue;
        bool ok = !value.isEmpty();
        for (char c : value)
            ok = ok && c >= '0' && c <= '9';
        // More digits than the limit has must not reach the conversion.
        if (ok && value.size() > 10) {
            fail(413);
            return false;
        }
        const qsizetype length = ok ? value.toLongLong(&ok) : -1;
        if (!ok || (have_length && length != m_body_length)) {
            fail(400);
            return false;
        }
        if (length > MAX_BODY_BYTES) {
            fail(413);
            return false;
        }
        have_length = true;
        m_body_length = length;
    }
    return true;
}
