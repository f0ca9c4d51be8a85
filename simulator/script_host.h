#pragma once

#include "action_log.h"
#include "device_home.h"
#include "lua/script_context.h"
#include "node_tree.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// Runs the scripts the device is sent, one at a time as a phone does: each in a fresh Lua state
// of its own (memory capped) on a worker thread, stoppable at any instruction and in any wait.
class ScriptHost : public QObject
{
    Q_OBJECT

public:
    enum class Start
    {
        STARTED,
        BUSY,
        FAILED // the chunk did not compile, or the state could not be set up
    };

    static constexpr int SHUTDOWN_WAIT_MS = 5000;

    struct Status
    {
        bool running = false;
        qint64 spawned = 0;
        QString last_chunk;
        QString last_error;
    };

    ScriptHost(DeviceHome home, std::shared_ptr<const NodeTree> tree, ActionLog *actions,
               ScriptContext::LogSink log, std::size_t memory_limit, QObject *parent = nullptr);
    ~ScriptHost() override;

    // Called on the owner's thread. `chunk_name` is Lua's ("=spawn", "@/path").
    Start start(const QByteArray &code, const QByteArray &chunk_name, QString *error);
    // Asks the running script to stop; `finished` follows once it has.
    void stop();
    bool is_running() const { return m_running.load(); }
    Status status() const;
    // Stops the script and waits for its thread (at exit).
    void shutdown();

Q_SIGNALS:
    void finished();

private:
    void on_thread_done(QThread *thread);

    DeviceHome m_home;
    std::shared_ptr<const NodeTree> m_tree;
    ActionLog *m_actions;
    ScriptContext::LogSink m_log;
    std::size_t m_memory_limit;

    std::atomic<bool> m_running{false};
    std::shared_ptr<ScriptContext> m_context;
    QThread *m_thread = nullptr;

    mutable QMutex m_mutex;
    qint64 m_spawned = 0;
    QString m_last_chunk;
    QString m_last_error;
};
