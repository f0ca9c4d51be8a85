#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// A strict HTTP/1.x request reader for the simulated agent. It is fed the bytes of a connection
// as they arrive; once a request is complete, the bytes after it stay buffered for the next one
// (keep-alive), which `next()` starts reading.
class SimHttpRequest
{
public:
    static constexpr qsizetype MAX_HEAD_BYTES = 32 * 1024;
    static constexpr qsizetype MAX_BODY_BYTES = 64 * 1024 * 1024;

    enum class State
    {
        READING,
        COMPLETE,
        FAILED
    };

    State feed(const QByteArray &bytes);
    // Forgets the completed request and parses what is buffered after it.
    State next();

    State state() const { return m_state; }
    // For FAILED: the status to answer with (400, 413, 431, 501).
    int error_status() const { return m_error_status; }
    // True once the head is read (the body may still be arriving).
    bool head_done() const { return m_head_done; }
    bool is_empty() const { return m_buffer.isEmpty() && !m_head_done; }

    QByteArray method() const { return m_method; }
    // The request target without its query string.
    QByteArray path() const { return m_path; }
    QByteArray query() const { return m_query; }
    QByteArray body() const { return m_body; }
    // The first value of a header (case-insensitive name), or an empty array.
    QByteArray header(const QByteArray &name) const;
    bool has_header(const QByteArray &name) const;
    // Whether the connection may carry another request after this one.
    bool keep_alive() const;

private:
    State parse();
    State fail(int status);
    bool parse_head(const QByteArray &head);

    State m_state = State::READING;
    int m_error_status = 0;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    bool m_head_done = false;
    qsizetype m_body_length = 0;
    QByteArray m_method;
    QByteArray m_path;
    QByteArray m_query;
    QByteArray m_version;
    QByteArray m_body;
    QList<QPair<QByteArray, QByteArray>> m_headers; // names lower-cased
};
