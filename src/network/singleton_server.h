#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>
#include <memory>

class ServiceThread;
class SingletonService;

// Keeps a second start of the program from opening a second window: the first instance serves
// a tiny HTTP service on 127.0.0.1, a later start of the same user hands its files over and
// ends. Each user account has its own instance: the service answers only programs of its own
// account, and a start that finds the shared port held by another account's program serves on
// a port of its own (see SingletonFallback).
class SingletonServer : public QObject
{
    Q_OBJECT

public:
    static constexpr int DEFAULT_PORT = 46998;

    explicit SingletonServer(QObject *parent = nullptr);
    ~SingletonServer() override;

    // True when this process may go on starting: it now serves the shared port or its user's
    // own, or (when neither could be had) it starts without the service. False when an instance
    // of the same user answered at existing_port().
    bool try_acquire();
    // Safe to call when never started.
    void stop();

    // The shared port from the settings.
    int port() const { return m_port; }
    // Where the running instance answered, after try_acquire() said false.
    int existing_port() const { return m_existing_port; }
    // Where this process serves; 0 while it does not.
    int serving_port() const { return m_serving_port; }
    bool is_running() const { return m_running.load(); }

    // The account whose programs count as ours: the process's own, unless a test stands in
    // for another account. Set before try_acquire().
    void set_user(uint uid) { m_user = uid; }

Q_SIGNALS:
    // Both are emitted from the worker thread.
    void activate_requested();
    void open_files_requested(const QStringList &paths);

private:
    enum class Holder
    {
        NOBODY,
        OURS,
        // A program of another account: nothing is sent to it.
        OTHER_USER,
        // A listener of this account that is not our service.
        FOREIGN,
    };
    Holder holder_of(int port) const;
    // Starts the service on the port (0: any free one); false when it cannot listen.
    bool serve(int port);
    bool acquire_fallback();

    int m_port;
    uint m_user;
    int m_existing_port = 0;
    int m_serving_port = 0;
    bool m_fallback_file = false;
    std::atomic_bool m_running{false};
    std::unique_ptr<ServiceThread> m_worker;
    SingletonService *m_service = nullptr;
};

// Asks the running instance to come to the front; true on a 200 answer.
bool activate_existing(int port = SingletonServer::DEFAULT_PORT);
// Hands paths to the running instance, one per line; true on a 200 answer.
bool send_files_to_existing(const QStringList &paths, int port = SingletonServer::DEFAULT_PORT);
