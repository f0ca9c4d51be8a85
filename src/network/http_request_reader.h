#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A small, strict HTTP/1.x request reader. It is fed the bytes of one connection as they arrive
// and stops at the first complete request. The bytes after it stay buffered: a keep-alive server
// calls `next()` to read the following request; the program's own services answer once and
// close, so for them the rest is simply never read.
class HttpRequestReader
{
public:
    static constexpr qsizetype MAX_HEADER_BYTES = 16 * 1024;
    static constexpr qsizetype DEFAULT_MAX_BODY_BYTES = 1024 * 1024;

    // A declared body above max_body_bytes fails the request with 413 before any of it is read;
    // a head above max_header_bytes fails it with 431.
    explicit HttpRequestReader(qsizetype max_body_bytes = DEFAULT_MAX_BODY_BYTES,
                               qsizetype max_header_bytes = MAX_HEADER_BYTES)
        : m_max_body_bytes(max_body_bytes), m_max_header_bytes(max_header_bytes)
    {
    }

    enum class State
    {
        READING,
        COMPLETE,
        FAILED
    };

    // Adds received bytes and returns the new state.
    State feed(const QByteArray &bytes);
    // Forgets the completed request and starts on the bytes buffered after it.
    State next();

    State state() const { return m_state; }
    // For FAILED: the status to answer with (400, 413, 431, 501).
    int error_status() const { return m_error_status; }
    // True once the head is read (the body may still be arriving).
    bool head_done() const { return m_head_done; }
    // True when nothing of a next request has arrived.
    bool is_empty() const { return m_buffer.isEmpty() && !m_head_done; }

    QByteArray method() const { return m_method; }
    // The request target as sent, query string included.
    QByteArray target() const { return m_target; }
    // The request target without its query string.
    QByteArray path() const { return m_path; }
    QByteArray query() const { return m_query; }
    QByteArray body() const { return m_body; }
    // True when the request carries the header (case-insensitive name).
    bool has_header(const QByteArray &name) const;
    // The first value of the header (case-insensitive name), empty when absent.
    QByteArray header(const QByteArray &name) const;
    // Lower-cased, in the order received.
    QList<QByteArray> header_names() const { return m_header_names; }
    // Whether the client lets the connection carry another request after this one.
    bool keep_alive() const;

private:
    State parse();
    State fail(int status);
    bool parse_head(const QByteArray &head);

    qsizetype m_max_body_bytes;
    qsizetype m_max_header_bytes;
    State m_state = State::READING;
    int m_error_status = 0;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    bool m_head_done = false;
    qsizetype m_body_length = 0;
    QByteArray m_method;
    QByteArray m_target;
    QByteArray m_path;
    QByteArray m_query;
    QByteArray m_version;
    QByteArray m_body;
    QList<QByteArray> m_header_names; // lower-cased
    QList<QByteArray> m_header_values;
};
