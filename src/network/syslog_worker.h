#pragma once

#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

class QTimer;
class QWebSocket;

// What one log-stream worker shares with the client: the flags and the messages not yet
// dispatched, as the batches the worker read them in (one per socket read). The reader is told
// when the inbox stops being empty and takes batches from then on, so a fast stream costs one
// queued call per batch at most, and memory moves in small pieces.
struct SyslogLink
{
    // When more undispatched text than this waits, the oldest waiting messages are dropped and
    // counted, so the newest always get through; the reader says how many went.
    static constexpr qsizetype MAX_PENDING_CHARS = 32 * 1024 * 1024;

    std::atomic_bool wanted{true};
    std::atomic_bool connected{false};
    QMutex mutex;
    struct Batch
    {
        QStringList messages;
        qsizetype chars = 0;
        // Messages dropped right before this batch.
        qint64 dropped_before = 0;
    };
    std::deque<Batch> inbox;
    // Batches the reader is done with, handed back so that the worker, which made the strings,
    // frees them: memory freed by another thread than the one that took it costs the
    // allocator far more on a fast stream.
    std::vector<QStringList> spent;
    qsizetype pending_chars = 0;

    enum class Push
    {
        FIRST,  // the inbox was empty: the reader must be told
        QUEUED, // the reader has been told already
    };
    // Adds a batch, dropping the oldest waiting messages to make room; answers how it went in.
    Push push(QStringList &&messages);
    // The oldest batch (empty when there is none) and how many messages were dropped before it.
    QStringList take(qint64 *dropped_before = nullptr);
    void give_back(QStringList &&batch);
    std::vector<QStringList> take_spent();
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
    static constexpr qsizetype BATCH_MESSAGES = 256;
    static constexpr qsizetype BATCH_CHARS = 1024 * 1024;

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
    // A socket of its own for every attempt, so nothing of a connection that ended (its close
    // reason, its error) is taken for the next one's.
    void make_socket();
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
    qsizetype m_pending_chars = 0;
    bool m_flush_scheduled = false;
    bool m_attempting = false;
    bool m_awaiting_pong = false;
};
