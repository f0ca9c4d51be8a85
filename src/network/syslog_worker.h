#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <memory>

class QTimer;
class QWebSocket;

// What one log-stream worker shares with the client: the flags and the messages not yet
// dispatched. The worker fills the inbox; the GUI thread empties it a batch at a time, so a
// fast stream costs one queued call per batch rather than one per message.
struct SyslogLink
{
    // Messages beyond this much undispatched text are dropped (and counted) until the reader
    // catches up.
    static constexpr qsizetype MAX_PENDING_CHARS = 32 * 1024 * 1024;

    std::atomic_bool wanted{true};
    std::atomic_bool connected{false};
    QMutex mutex;
    QStringList inbox;
    qsizetype pending_chars = 0;
    qint64 dropped = 0;

    enum class Push
    {
        FIRST,  // the inbox was empty: the reader must be told
        QUEUED, // the reader has been told already
        DROPPED,
    };
    // Adds what fits; answers how the first message of the batch went in.
    Push push(QStringList &&messages);
    QStringList take();
};

// Keeps one WebSocket connection to a device's log stream inside the client's worker thread:
// connects, passes each non-empty message on, and after a loss tries again every few seconds
// while the stream is wanted.
class SyslogWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int RETRY_MS = 3000;
    static constexpr int CONNECT_TIMEOUT_MS = 5000;
    // A ping goes out this often; one left unanswered until the next drops the connection.
    static constexpr int PING_MS = 15000;
    static constexpr quint64 MAX_MESSAGE_BYTES = 4 * 1024 * 1024;

    SyslogWorker(const QUrl &url, std::shared_ptr<SyslogLink> link);

    // Both run in the worker thread.
    void start();
    // Drops the connection and ends the thread's event loop.
    void shut_down();

Q_SIGNALS:
    void opened();
    // A connection ended or an attempt failed while the stream was wanted.
    void lost();
    // The inbox went from empty to not empty.
    void messages_ready();

private:
    void open();
    void on_connected();
    void on_message(const QString &text);
    void on_lost(const QString &why);
    void flush();

    QUrl m_url;
    std::shared_ptr<SyslogLink> m_link;
    QWebSocket *m_socket = nullptr;
    QTimer *m_retry = nullptr;
    QTimer *m_connect_deadline = nullptr;
    QTimer *m_ping = nullptr;
    // Messages of the current socket read, handed over together once it is done.
    QStringList m_pending;
    bool m_flush_scheduled = false;
    bool m_attempting = false;
    bool m_awaiting_pong = false;
};
