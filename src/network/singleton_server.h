#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class ServiceThread;
class SingletonService;

// Keeps a second start of the program from opening a second window: the first instance serves
// a tiny HTTP service on 127.0.0.1, a later start hands its files over and ends.
class SingletonServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_PORT = 46998;

    explicit SingletonServer(QObject *parent = nullptr);
    ~SingletonServer() override;

    // True when this process may go on starting: it now serves the port, or the port is held by
    // a program that is not ours (then the service does not run). False when another instance
    // answered, or when the service could not be created.
    bool try_acquire();
    // Safe to call when never started.
    void stop();

    int port() const { return m_port; }
    bool is_running() const { return m_running.load(); }

Q_SIGNALS:
    // Both are emitted from the worker thread.
    void activate_requested();
    void open_files_requested(const QStringList &paths);

private:
    int m_port;
    std::atomic_bool m_running{false};
    std::unique_ptr<ServiceThread> m_worker;
    SingletonService *m_service = nullptr;
};

// Asks the running instance to come to the front; true on a 200 answer.
bool activate_existing(int port = SingletonServer::DEFAULT_PORT);
// Hands paths to the running instance, one per line; true on a 200 answer.
bool send_files_to_existing(const QStringList &paths, int port = SingletonServer::DEFAULT_PORT);
