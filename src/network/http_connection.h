#pragma once

#include "network/http_request_reader.h"

#include <QObject>

#include <functional>

class QTcpSocket;
class QTimer;

// One client of a small HTTP service: reads one request within a deadline, hands it to the
// service's handler, which answers it, and closes. Lives in the service's thread and deletes
// itself when done.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    static constexpr int READ_TIMEOUT_MS = 2000;

    // Called once per connection: with a COMPLETE request, or with a FAILED one (the handler
    // answers those with respond_failure()).
    using Handler = std::function<void(HttpConnection &)>;

    HttpConnection(QTcpSocket *socket, qsizetype max_body_bytes, Handler handler,
                   QObject *parent = nullptr);

    const HttpRequestReader &request() const { return m_request; }
    QString peer() const;

    // Answers with HTTP/1.0 and closes; only the first answer is sent.
    void respond(int status, const QByteArray &body,
                 const QByteArray &content_type = QByteArrayLiteral("text/plain"));
    // Answers a FAILED request with its error status.
    void respond_failure();

    // Still waiting for its request (nothing answered yet, nothing being answered).
    bool is_idle() const;
    // Done with: answered and closed, or given up; it goes on the next turn of the event loop.
    bool is_finished() const { return m_finished; }
    // Drops the connection without an answer (its service needs the place).
    void drop();

private:
    void on_ready_read();
    void on_timeout();
    void finish();

    QTcpSocket *m_socket;
    QTimer *m_deadline;
    HttpRequestReader m_request;
    Handler m_handler;
    bool m_answered = false;
    bool m_finished = false;
};
