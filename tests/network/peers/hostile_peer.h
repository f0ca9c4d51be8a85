#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>

#include <functional>

class QTcpSocket;

// A loopback peer in the test's own thread that reads each request whole and lets the test
// decide how to misbehave: answer, drop the connection, stall, send headers without end. It
// counts the requests per target and knows how many connections are still open. A blocking
// device call waits in a local event loop, so the peer is served meanwhile.
class HostilePeer : public QTcpServer
{
public:
    // What to do with a request that arrived whole on `socket`.
    using Behaviour = std::function<void(HostilePeer &peer, QTcpSocket *socket,
                                         const QByteArray &method, const QByteArray &target)>;

    explicit HostilePeer(Behaviour behaviour);

    int requests(const QByteArray &target) const { return m_requests.value(target); }
    int total_requests() const;
    int open_connections() const { return m_open; }

    // Behaviours.
    static void answer(QTcpSocket *socket, int status, const QByteArray &body,
                       const QByteArray &extra_headers = QByteArray());
    // Closes without a byte of an answer.
    static void drop(QTcpSocket *socket);
    // A status line, then one more header line every few milliseconds until the other side
    // goes.
    static void endless_headers(QTcpSocket *socket);

private:
    void on_ready_read(QTcpSocket *socket);

    Behaviour m_behaviour;
    QHash<QByteArray, int> m_requests;
    int m_open = 0;
};

// A gzip stream of `size` zero bytes (its check sum left 0): a few hundred bytes that unpack
// to far more than any reply may hold.
QByteArray gzip_of_zeros(qsizetype size);
