/*
 * Runs one Lua chunk at a time, each in a fresh state and ScriptContext on its own thread. start
 * compiles the chunk on the caller's thread, then launches a QThread that calls the chunk, flushes
 * printed output, logs how the script ended and destroys the state. The thread's finished signal
 * brings control back to on_thread_done on the owner's thread, which clears the running flag and
 * the context. The status fields are shared with the worker and read under m_mutex, while
 * m_running is atomic so is_running needs no lock.
 */
#include "script_host.h"

#include "core/lua/lua_state.h"
#include "lua/sim_lua_api.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <cstdio>
#include <cstdlib>

ScriptHost::ScriptHost(DeviceHome home, std::shared_ptr<const NodeTree> tree, ActionLog *actions,
                       ScriptContext::LogSink log, std::size_t memory_limit, QObject *parent)
    : QObject(parent), m_home(std::move(home)), m_tree(std::move(tree)), m_actions(actions),
      m_log(std::move(log)), m_memory_limit(memory_limit)
{
}

ScriptHost::~ScriptHost()
{
    shutdown();
}

ScriptHost::Start ScriptHost::start(const QByteArray &code, const QByteArray &chunk_name,
                                    QString *error)
{
    // m_running stays true until on_thread_done runs after the thread finishes, so a second start
    // in that window is refused as BUSY.
    if (m_running)
        return Start::BUSY;
    {
        QMutexLocker lock(&m_mutex);
        // The chunk is recorded even if it then fails to compile, so status shows what was last
        // sent.
        m_last_chunk = QString::fromUtf8(code);
    }
    auto context = std::make_shared<ScriptContext>(m_home, m_tree, m_actions, m_log);
    // No time limit: a device script runs until it ends or is stopped.
    auto state = std::make_shared<LuaState>(m_memory_limit, 0);
    QString message;
    bool ok = sim_lua_api::install(*state, context, &message);
    if (ok) {
        if (auto compile_error = LuaState::load(state->get(), code, chunk_name)) {
            message = *compile_error;
            ok = false;
        }
    }
    // A compile or setup failure does not count as a spawn and leaves the host idle; the new state
    // and context are simply dropped.
    if (!ok) {
        QMutexLocker lock(&m_mutex);
        m_last_error = message;
        *error = message;
        return Start::FAILED;
    }
    {
        QMutexLocker lock(&m_mutex);
        ++m_spawned;
        m_last_error.clear();
    }
    m_running = true;
    m_context = context;
    m_log(QStringLiteral("syslog"), QStringLiteral("info"), QStringLiteral("script started"));

    // The lambda holds its own shared_ptr copies, so the state and the context outlive start;
    // mutable is what allows state.reset() inside it.
    QThread *thread = QThread::create([this, state, context]() mutable {
        const auto failure = LuaState::pcall(state->get(), 0, 0);
        context->print_flush();
        // A stopped script reports only "script stopped", even when the stop surfaced as a Lua
        // error.
        if (context->stop_requested()) {
            context->log(QStringLiteral("syslog"), QStringLiteral("warn"),
                         QStringLiteral("script stopped"));
        } else if (failure) {
            {
                QMutexLocker lock(&m_mutex);
                m_last_error = *failure;
            }
            context->log(QStringLiteral("syslog"), QStringLiteral("error"), *failure);
        } else {
            context->log(QStringLiteral("syslog"), QStringLiteral("info"),
                         QStringLiteral("script finished"));
        }
        // The state goes on this thread, before the host learns the script is over.
        state.reset();
    });
    thread->setObjectName(QStringLiteral("script"));
    m_thread = thread;
    QPointer<QThread> guarded(thread);
    // The QPointer turns a thread that has already been deleted, as shutdown does, into a no-op.
    connect(thread, &QThread::finished, this, [this, guarded] {
        if (guarded)
            on_thread_done(guarded);
    });
    thread->start();
    return Start::STARTED;
}

void ScriptHost::on_thread_done(QThread *thread)
{
    // A finished signal from an older thread still deletes that thread and emits finished, but
    // leaves alone the state belonging to the current one.
    if (thread == m_thread) {
        m_thread = nullptr;
        m_context.reset();
        m_running = false;
    }
    thread->deleteLater();
    Q_EMIT finished();
}

void ScriptHost::stop()
{
    if (m_context)
        m_context->request_stop();
}

ScriptHost::Status ScriptHost::status() const
{
    QMutexLocker lock(&m_mutex);
    return {m_running.load(), m_spawned, m_last_chunk, m_last_error};
}

void ScriptHost::shutdown()
{
    stop();
    if (m_thread) {
        // Every wait a script can be in gives way to a stop; a script stuck inside one long C
        // call (a huge string operation) is left to the process exit.
        if (!m_thread->wait(QDeadlineTimer(SHUTDOWN_WAIT_MS))) {
            std::fprintf(stderr, "qrv-agent-sim: the script did not stop; exiting anyway\n");
            std::fflush(stderr);
            // _Exit skips destructors and atexit handlers, so the stuck thread is never joined,
            // and the exit status is 0.
            std::_Exit(0);
        }
        // After a successful wait the thread is deleted here directly, so the queued finished
        // handler finds its QPointer null.
        QThread *thread = m_thread;
        m_thread = nullptr;
        m_context.reset();
        m_running = false;
        delete thread;
    }
}
