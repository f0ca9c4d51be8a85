#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A strict reader of one HTTP/1.x reply, fed the bytes of the connection as they arrive. It
// bounds everything a peer controls: the head's size and line count, the body's size (declared or
// not), the chunk framing. Interim 1xx replies are skipped. A reply whose body is encoded
// (gzip and the like) fails: the program asks for none and decodes none, so a compressed bomb
// is never unpacked.
class HttpReplyReader
{
public:
    static constexpr qsizetype MAX_HEAD_BYTES = 32 * 1024;
    static constexpr int MAX_HEAD_LINES = 100;
    static constexpr int MAX_INTERIM_REPLIES = 8;

    enum class State
    {
        READING,
        COMPLETE,
        FAILED,
    };

    enum class Failure
    {
        NONE,
        // Not an HTTP reply, or broken framing.
        MALFORMED,
        HEAD_TOO_LARGE,
        BODY_TOO_LARGE,
        // Content-Encoding other than identity.
        ENCODED,
        // The connection closed before the reply was whole.
        CUT_SHORT,
    };

    explicit HttpReplyReader(qint64 max_body_bytes, bool head_request = false)
        : m_max_body(max_body_bytes), m_head_request(head_request)
    {
    }

    State feed(const QByteArray &bytes);
    // The peer closed the connection: a body read to the end of the connection is complete
    // now, anything else cut short.
    State close();

    State state() const { return m_state; }
    Failure failure() const { return m_failure; }
    // A Chinese text for a failure.
    QString error_text() const;
    // True once any byte arrived (a closed connection without one never answered).
    bool has_bytes() const { return m_received > 0; }
    // True once the final reply's status line and headers are read.
    bool head_done() const { return m_head_done; }

    int status() const { return m_status; }
    QByteArray body() const { return m_body; }
    // The first value of a header (case-insensitive name), empty when absent.
    QByteArray header(const QByteArray &name) const;

private:
    enum class Framing
    {
        NONE,
        LENGTH,
        CHUNKED,
        TO_CLOSE,
    };

    State parse();
    State fail(Failure failure);
    bool read_head();
    bool read_chunks();
    bool append_body(const char *data, qsizetype size);

    qint64 m_max_body;
    bool m_head_request;
    State m_state = State::READING;
    Failure m_failure = Failure::NONE;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    qint64 m_received = 0;
    int m_interim = 0;
    bool m_head_done = false;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::NONE;
    qint64 m_remaining = 0;
    enum class ChunkPhase
    {
        SIZE,
        DATA,
        DATA_END,
        TRAILER,
    };
    ChunkPhase m_chunk_phase = ChunkPhase::SIZE;
    qsizetype m_trailer_bytes = 0;
    QByteArray m_body;
};
