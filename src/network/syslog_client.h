#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QThread;
class SyslogWorker;
struct SyslogLink;

// Keeps one connection to the connected device's log stream (a WebSocket on port 46957) and
// hands every message to the GUI thread sorted by type. Reconnects on its own every few
// seconds while the stream is wanted. All signals are delivered in the client's own thread.
class SyslogClient : public QObject
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_PORT = 46957;
    static constexpr int STOP_TIMEOUT_MS = 2000;
    static constexpr qsizetype MESSAGES_PER_TURN = 4096;
    // How long one turn of the event loop may spend handing messages out.
    static constexpr int DISPATCH_BUDGET_MS = 8;

    explicit SyslogClient(QObject *parent = nullptr);
    // port moves the stream off the agent's port (tests).
    explicit SyslogClient(int port, QObject *parent = nullptr);
    ~SyslogClient() override;

    // Always true. Nothing changes while a worker for the same address is alive; otherwise the
    // current one is stopped and a new one started.
    bool connect_to_device(const QString &ip);
    // Stops the stream; emits disconnected when a connection was open.
    void disconnect();
    bool is_connected() const;
    QString device_ip() const { return m_ip; }

Q_SIGNALS:
    void connected();
    void disconnected();
    void syslog_received(const QString &message, const QString &level);
    void print_received(const QString &message, const QString &level);
    void nlog_received(const QString &message, const QString &level);
    // Every message, after its typed signal.
    void log_received(const QString &raw);
    // The stream outran the reader and this many of the oldest waiting messages were dropped;
    // comes right before the first message after the gap.
    void messages_dropped(qint64 count);
    // Declared for listeners; never emitted.
    void error_occurred(const QString &message);

private:
    void stop_worker();
    void dispatch_batch(const std::shared_ptr<SyslogLink> &link);
    void dispatch(const QString &raw);

    int m_port;
    QString m_ip;
    QThread *m_thread = nullptr;
    SyslogWorker *m_worker = nullptr;
    std::shared_ptr<SyslogLink> m_link;
};

// The process-wide client, created on first use.
SyslogClient &get_syslog_client();
