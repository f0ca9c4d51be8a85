#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class QThread;
class QTimer;
class QWebSocket;
class QWebSocketServer;

// The agent's log stream: a WebSocket server whose clients each get every log entry as one text
// message. It runs on a thread of its own, so a burst of messages never holds up the HTTP port;
// the post_* calls may come from any thread.
class LogStreamServer : public QObject
{
    Q_OBJECT

public:
    static constexpr quint16 PORT = 46957;
    static constexpr int MAX_CLIENTS = 32;
    static constexpr qint64 MAX_BURST = 10000000;
    // Messages posted but not yet sent; more are dropped.
    static constexpr int MAX_PENDING = 100000;

    LogStreamServer();
    ~LogStreamServer() override;

    // Starts the thread and listens; false (and `error`) when the port cannot be bound.
    bool start(const QHostAddress &address, quint16 port, QString *error);
    void stop();

    // One log entry in the stream's JSON format.
    static QString entry(const QString &type, const QString &level, const QString &message);

    void post_text(const QString &text);
    void post_entry(const QString &type, const QString &level, const QString &message);
    // `count` entries cycling through print, syslog and nlog, numbered from 1, then one
    // "BURST_DONE <count>" entry; `rate` per second, or as fast as the clients read for 0.
    void post_burst(qint64 count, int rate);
    void post_drop_all();
    // Whether every new client is dropped right after its handshake.
    void set_drop_new(bool drop) { m_drop_new = drop; }
    int client_count() const { return m_client_count; }

private:
    struct Burst
    {
        qint64 count = 0;
        int rate = 0;
        qint64 sent = 0;
    };

    bool listen_here(const QHostAddress &address, quint16 port, QString *error);
    void on_new_connection();
    void send_to_all(const QString &text);
    void drop_all();
    void pump();
    bool clients_backed_up() const;

    QThread *m_thread;
    QWebSocketServer *m_server = nullptr;
    QList<QWebSocket *> m_clients;
    QList<Burst> m_bursts;
    QTimer *m_pump = nullptr;
    QElapsedTimer m_burst_clock;
    std::atomic<bool> m_drop_new{false};
    std::atomic<int> m_client_count{0};
    std::atomic<int> m_pending{0};
};
