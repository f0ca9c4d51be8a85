/*
 * Reads one HTTP/1.x reply from bytes fed to it in pieces. feed() appends to a buffer, and parse()
 * reads heads, skipping interim 1xx ones, until a final head fixes the framing: none,
 * Content-Length, chunked, or up to the close. The body is then gathered under m_max_body. close()
 * reports that the peer is gone, which completes a close-framed body and fails anything else. Any
 * failure moves the reader to FAILED for good, drops buffered data and records why; error_text()
 * turns that into a user message.
 */
#include "network/http_reply_reader.h"

#include "network/http_head.h"

namespace {

// A chunk-size line is a few hex digits and perhaps an extension; nothing honest is longer.
constexpr qsizetype MAX_CHUNK_LINE = 1024;

bool parse_status_line(const QByteArray &line, int *status)
{
    // "HTTP/1.x NNN reason"; the reason may be empty or missing.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' ')
        return false;
    const QByteArray code = line.mid(9, 3);
    for (char c : code) {
        if (c < '0' || c > '9')
            return false;
    }
    if (line.size() > 12 && line.at(12) != ' ')
        return false;
    *status = code.toInt();
    // Codes below 100 are refused here; 1xx codes pass and are treated as interim by read_head().
    return *status >= 100;
}

// A hexadecimal chunk size, extensions after ';' ignored; -1 when malformed.
qint64 parse_chunk_size(QByteArray line)
{
    const qsizetype semicolon = line.indexOf(';');
    if (semicolon >= 0)
        line.truncate(semicolon);
    line = line.trimmed();
    // At most 15 hex digits keep the size below 2^60, so the accumulation cannot overflow; e.g.
    // "1A;ext=x" gives 26.
    if (line.isEmpty() || line.size() > 15)
        return -1;
    qint64 size = 0;
    for (char c : line) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        size = size * 16 + digit;
    }
    return size;
}

// Takes one line (without its line feed and carriage return) off the front of `buffer`; false
// when no whole line has arrived.
bool take_line(QByteArray &buffer, QByteArray *line)
{
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0)
        return false;
    *line = buffer.left(end);
    if (line->endsWith('\r'))
        line->chop(1);
    // The line feed goes too, so the next call starts at the following line.
    buffer.remove(0, end + 1);
    return true;
}

} // namespace

QByteArray HttpReplyReader::header(const QByteArray &name) const
{
    const QByteArray key = name.toLower();
    // When a name repeats, the first header with that name wins.
    for (const auto &[header_name, value] : m_headers) {
        if (header_name == key)
            return value;
    }
    return QByteArray();
}

QString HttpReplyReader::error_text() const
{
    switch (m_failure) {
    case Failure::NONE:
        return QString();
    case Failure::MALFORMED:
        return QStringLiteral("设备的回复不是有效的 HTTP");
    case Failure::HEAD_TOO_LARGE:
        return QStringLiteral("设备的回复头超过 %1 KiB 上限").arg(MAX_HEAD_BYTES / 1024);
    case Failure::BODY_TOO_LARGE:
        // The limit is shown in whole MiB, rounded down.
        return QStringLiteral("回复超过 %1 MiB 上限").arg(m_max_body >> 20);
    case Failure::ENCODED:
        return QStringLiteral("设备的回复经过压缩编码 (%1)，不予解码")
            .arg(QString::fromLatin1(header("content-encoding").left(40)));
    case Failure::CUT_SHORT:
        return QStringLiteral("设备的回复不完整，连接已关闭");
    }
    return QString();
}

HttpReplyReader::State HttpReplyReader::fail(Failure failure)
{
    m_state = State::FAILED;
    m_failure = failure;
    // Dropping buffer and partial body leaves no peer data in a failed reader; later feeds return
    // FAILED without reading.
    m_buffer.clear();
    m_body.clear();
    return m_state;
}

HttpReplyReader::State HttpReplyReader::feed(const QByteArray &bytes)
{
    // Once COMPLETE or FAILED, further bytes are neither counted nor kept.
    if (m_state != State::READING || bytes.isEmpty())
        return m_state;
    m_received += bytes.size();
    m_buffer.append(bytes);
    return parse();
}

HttpReplyReader::State HttpReplyReader::close()
{
    if (m_state != State::READING)
        return m_state;
    // Only a close-framed body can end this way; a close in the middle of a head, a length body or
    // chunks is CUT_SHORT.
    if (m_head_done && m_framing == Framing::TO_CLOSE) {
        m_state = State::COMPLETE;
        return m_state;
    }
    return fail(Failure::CUT_SHORT);
}

HttpReplyReader::State HttpReplyReader::parse()
{
    // An interim head leaves m_head_done false, so the loop goes on to the next head already in
    // the buffer.
    while (!m_head_done) {
        if (!read_head())
            return m_state;
    }
    switch (m_framing) {
    case Framing::NONE:
        m_state = State::COMPLETE;
        break;
    case Framing::LENGTH: {
        // No limit check is needed here, because read_head() already refused any length above
        // m_max_body; bytes past the length stay until the buffer is cleared below.
        const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
        m_body.append(m_buffer.constData(), take);
        m_buffer.remove(0, take);
        m_remaining -= take;
        if (m_remaining == 0)
            m_state = State::COMPLETE;
        break;
    }
    case Framing::TO_CLOSE:
        // A body that would pass the limit fails here, and FAILED is returned at once.
        if (!append_body(m_buffer.constData(), m_buffer.size()))
            return m_state;
        m_buffer.clear();
        break;
    case Framing::CHUNKED:
        if (read_chunks())
            m_state = State::COMPLETE;
        break;
    }
    // Anything that arrives after a complete reply is discarded.
    if (m_state == State::COMPLETE)
        m_buffer.clear();
    return m_state;
}

bool HttpReplyReader::append_body(const char *data, qsizetype size)
{
    // The check comes before the append, so the body never exceeds m_max_body; with a 1 MiB limit,
    // exactly 1 MiB is kept and one byte more fails.
    if (m_body.size() + size > m_max_body) {
        fail(Failure::BODY_TOO_LARGE);
        return false;
    }
    m_body.append(data, size);
    return true;
}

bool HttpReplyReader::read_head()
{
    // Search only what was not searched before, so a trickling peer costs linear time.
    qsizetype separator = 0;
    // Starting 3 bytes back finds a blank line split across feeds: after 100 scanned bytes ending
    // "\r\n\r", the next search starts at 97 and sees the arriving "\n".
    const qsizetype end = http_head::find_end(m_buffer, qMax<qsizetype>(0, m_scanned - 3),
                                              &separator);
    if (end < 0) {
        m_scanned = m_buffer.size();
        if (m_buffer.size() > MAX_HEAD_BYTES)
            fail(Failure::HEAD_TOO_LARGE);
        else if (!m_buffer.isEmpty() && !QByteArray("HTTP/1.").startsWith(m_buffer.left(7)))
            fail(Failure::MALFORMED);
        return false;
    }
    // A head whose end arrives in the same batch that passes the limit is still refused by its own
    // length.
    if (end > MAX_HEAD_BYTES) {
        fail(Failure::HEAD_TOO_LARGE);
        return false;
    }
    QList<QByteArray> lines = m_buffer.left(end).split('\n');
    // The blank line is removed too, so the buffer then starts at the body or at the next head.
    m_buffer.remove(0, end + separator);
    m_scanned = 0;
    // N header lines plus the status line give N + 1 lines.
    if (lines.size() > MAX_HEAD_LINES + 1) {
        fail(Failure::HEAD_TOO_LARGE);
        return false;
    }
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    int status = 0;
    if (!parse_status_line(lines.first(), &status)) {
        fail(Failure::MALFORMED);
        return false;
    }
    // Headers from an interim head are cleared here, so only the final reply's headers remain.
    m_headers.clear();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !http_head::is_token(line.left(colon)) ||
            !http_head::is_printable_line(line)) {
            fail(Failure::MALFORMED);
            return false;
        }
        m_headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    if (status < 200) {
        // An interim reply (100 Continue and the like); the real one follows.
        if (++m_interim > MAX_INTERIM_REPLIES) {
            fail(Failure::MALFORMED);
            return false;
        }
        return true;
    }
    m_status = status;
    m_head_done = true;

    // Compressed bodies are refused rather than passed on undecoded.
    const QByteArray encoding = header("content-encoding").toLower();
    if (!encoding.isEmpty() && encoding != "identity") {
        fail(Failure::ENCODED);
        return false;
    }
    // A reply to HEAD, or a 204 or 304, carries no body whatever its headers say.
    if (m_head_request || status == 204 || status == 304) {
        m_framing = Framing::NONE;
        return true;
    }
    const QByteArray transfer = header("transfer-encoding").toLower();
    if (!transfer.isEmpty()) {
        // Only a plain "chunked" value is accepted; a list such as "gzip, chunked" fails as
        // ENCODED.
        if (transfer != "chunked") {
            fail(Failure::ENCODED);
            return false;
        }
        m_framing = Framing::CHUNKED;
        return true;
    }
    bool have_length = false;
    for (const auto &[name, value] : std::as_const(m_headers)) {
        if (name != "content-length")
            continue;
        qsizetype length = 0;
        // Checking against the body limit here is what lets LENGTH framing skip its own limit
        // check.
        const int refused = http_head::parse_content_length(value, qsizetype(m_max_body), &length);
        if (refused == 413) {
            fail(Failure::BODY_TOO_LARGE);
            return false;
        }
        // A repeated Content-Length must match the earlier one, which m_remaining still holds at
        // this point.
        if (refused || (have_length && length != m_remaining)) {
            fail(Failure::MALFORMED);
            return false;
        }
        have_length = true;
        m_remaining = length;
    }
    // Content-Length 0 completes at once; with neither a length nor chunking, the body runs until
    // the close.
    m_framing = have_length ? (m_remaining == 0 ? Framing::NONE : Framing::LENGTH)
                            : Framing::TO_CLOSE;
    return true;
}

bool HttpReplyReader::read_chunks()
{
    while (m_state == State::READING) {
        switch (m_chunk_phase) {
        case ChunkPhase::SIZE: {
            QByteArray line;
            if (!take_line(m_buffer, &line)) {
                // A size line without a line feed within 1024 bytes is malformed, so a peer cannot
                // make this buffer grow without end.
                if (m_buffer.size() > MAX_CHUNK_LINE)
                    fail(Failure::MALFORMED);
                return false;
            }
            const qint64 size = parse_chunk_size(line);
            if (size < 0) {
                fail(Failure::MALFORMED);
                return false;
            }
            // The announced size is refused before any of its data is read.
            if (m_body.size() + size > m_max_body) {
                fail(Failure::BODY_TOO_LARGE);
                return false;
            }
            m_remaining = size;
            // A zero size marks the last chunk, and the trailer follows.
            m_chunk_phase = size == 0 ? ChunkPhase::TRAILER : ChunkPhase::DATA;
            break;
        }
        case ChunkPhase::DATA: {
            const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
            m_body.append(m_buffer.constData(), take);
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                return false;
            m_chunk_phase = ChunkPhase::DATA_END;
            break;
        }
        case ChunkPhase::DATA_END: {
            QByteArray line;
            if (!take_line(m_buffer, &line)) {
                // Up to "\r\n" may still be waiting for its line feed; more than two bytes without
                // one cannot be the empty line.
                if (m_buffer.size() > 2)
                    fail(Failure::MALFORMED);
                return false;
            }
            if (!line.isEmpty()) {
                fail(Failure::MALFORMED);
                return false;
            }
            m_chunk_phase = ChunkPhase::SIZE;
            break;
        }
        case ChunkPhase::TRAILER: {
            QByteArray line;
            if (!take_line(m_buffer, &line)) {
                // Trailer lines share the head's byte limit, counted over all of them.
                if (m_trailer_bytes + m_buffer.size() > MAX_HEAD_BYTES)
                    fail(Failure::HEAD_TOO_LARGE);
                return false;
            }
            // The +1 counts the line feed that take_line() removed.
            m_trailer_bytes += line.size() + 1;
            if (m_trailer_bytes > MAX_HEAD_BYTES) {
                fail(Failure::HEAD_TOO_LARGE);
                return false;
            }
            // The empty line ends both the trailer and the reply; trailer fields are not kept.
            if (line.isEmpty())
                return true;
            break;
        }
        }
    }
    return false;
}
