#pragma once

#include <QObject>
#include <QString>

class HttpConnection;
class QHostAddress;
class QTcpServer;

// The listening side of a small one-request-per-connection HTTP service. Created in, and used
// only from, the thread it serves in; connections are served side by side, each with its own
// read deadline, so a stalled client blocks no other. When the table is full, a new client
// takes the place of the oldest one still waiting to send its request, so idle sockets cannot
// lock good clients out.
class HttpService : public QObject
{
    Q_OBJECT

public:
    static constexpr int MAX_CONNECTIONS = 32;

    explicit HttpService(qsizetype max_body_bytes, QObject *parent = nullptr);

    // Port 0 takes any free port. On failure error_text() tells why.
    bool listen_on(const QHostAddress &address, int port);
    QString error_text() const { return m_error; }
    int port() const;
    void close();

protected:
    // Answers the connection's request (see HttpConnection::Handler).
    virtual void handle(HttpConnection &connection) = 0;

private:
    void on_new_connection();
    // True when a new connection may be taken, after dropping the oldest idle one if need be.
    bool make_room();

    QTcpServer *m_server;
    qsizetype m_max_body_bytes;
    QString m_error;
};
