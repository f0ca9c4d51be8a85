/*
 * Runs the editor's script commands on the device through a small thread pool. Every start goes
 * through accept_start, which, under the mutex, refuses when a run is active or no device is
 * connected. Otherwise it sets the running flag, records the name, hands out a new ticket and
 * announces the start. start_on_worker then makes the device call and clears the flag only when
 * its ticket is still the latest. stop_script and syntax_check skip those checks. The process-wide
 * runner is held in a LazyService and made on first use.
 */
#include "core/script_runner.h"

#include "core/lua/lua_engine.h"
#include "network/device_client.h"
#include "network/device_response.h"
#include "network/lazy_service.h"

#include <QDir>
#include <QTemporaryFile>

#include <exception>

namespace {

const QString ALREADY_RUNNING = QStringLiteral("已有脚本在运行");
const QString STARTED = QStringLiteral("脚本已启动");
const QString STOPPED = QStringLiteral("脚本已停止");
const QString STOP_FAILED = QStringLiteral("停止失败: ");
const QString UPLOAD_FAILED = QStringLiteral("上传失败: ");
const QString SYNTAX_OK = QStringLiteral("语法正确");
const QString SYNTAX_ERROR = QStringLiteral("语法错误");
const QString STOP_NAME = QStringLiteral("script");

// Idle workers end soon: the runner's threads are short-lived.
constexpr int WORKER_EXPIRY_MS = 2000;
// Starts, stops and checks never wait for each other.
constexpr int MAX_WORKERS = 4;

QString failure_text(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

LazyService<ScriptRunner> runner;

} // namespace

const QString ScriptRunner::UNTITLED = QStringLiteral("未命名");

// Delegates to the second constructor with the process-wide device client.
ScriptRunner::ScriptRunner(QObject *parent) : ScriptRunner(get_device_client(), parent) {}

ScriptRunner::ScriptRunner(DeviceClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
    m_workers.setObjectName(QStringLiteral("ScriptRunner"));
    m_workers.setMaxThreadCount(MAX_WORKERS);
    m_workers.setExpiryTimeout(WORKER_EXPIRY_MS);
}

ScriptRunner::~ScriptRunner()
{
    // The workers capture `this`, so the pool must drain before the members they use are
    // destroyed; this waits with no time limit.
    m_workers.waitForDone();
}

bool ScriptRunner::is_running() const
{
    QMutexLocker lock(&m_mutex);
    return m_running;
}

bool ScriptRunner::wait_for_idle(int timeout_ms)
{
    return m_workers.waitForDone(timeout_ms);
}

bool ScriptRunner::accept_start(const QString &name, quint64 *ticket)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_running) {
            // The lock is released before emitting, because a directly connected receiver that
            // calls is_running or starts another run would otherwise block on this non-recursive
            // mutex.
            lock.unlock();
            Q_EMIT script_finished(name, false, ALREADY_RUNNING);
            return false;
        }
        if (!m_client.is_connected()) {
            lock.unlock();
            Q_EMIT script_finished(name, false, DeviceClient::NOT_CONNECTED);
            return false;
        }
        // The flag, the name and the ticket are set in one locked step, so of two starts that
        // race, only one is accepted. The first accepted start gets ticket 1.
        m_running = true;
        m_name = name;
        *ticket = ++m_ticket;
    }
    Q_EMIT script_started(name);
    return true;
}

void ScriptRunner::clear_running(quint64 ticket)
{
    QMutexLocker lock(&m_mutex);
    // Suppose start 1 is stopped and start 2 is then accepted with ticket 2. When start 1's worker
    // ends late with ticket 1, it leaves start 2's flag in place.
    if (ticket != m_ticket)
        return;
    m_running = false;
    m_name.clear();
}

void ScriptRunner::start_on_worker(const QString &name, quint64 ticket,
                                   std::function<DeviceResponse()> start)
{
    m_workers.start([this, name, ticket, start = std::move(start)] {
        bool success = false;
        QString message;
        // An exception from the device call becomes a failed finish, so clear_running still runs
        // and the flag cannot stay set.
        try {
            const DeviceResponse response = start();
            success = response.success;
            message = success ? STARTED : response.error;
        } catch (const std::exception &error) {
            message = failure_text(error);
        }
        // The flag is cleared before script_finished, so a receiver of that signal already sees
        // is_running false and can start again.
        clear_running(ticket);
        Q_EMIT script_finished(name, success, message);
    });
}

void ScriptRunner::run_script(const QString &content, const QString &filename,
                              const QString &injection)
{
    // The placeholder name is used only in signals; the device call gets `filename` as given,
    // which may be empty.
    const QString name = filename.isEmpty() ? UNTITLED : filename;
    quint64 ticket = 0;
    if (!accept_start(name, &ticket))
        return;
    start_on_worker(name, ticket, [this, content, filename, injection] {
        return m_client.run_script_content(content, filename, injection);
    });
}

void ScriptRunner::run_script_file(const QString &path)
{
    const QString name = path.isEmpty() ? UNTITLED : path;
    quint64 ticket = 0;
    if (!accept_start(name, &ticket))
        return;
    start_on_worker(name, ticket, [this, path] { return m_client.run_script(path); });
}

void ScriptRunner::upload_and_run(const QString &content, const QString &remote_path)
{
    const QString name = remote_path.isEmpty() ? UNTITLED : remote_path;
    quint64 ticket = 0;
    if (!accept_start(name, &ticket))
        return;
    start_on_worker(name, ticket, [this, content, remote_path] {
        // The temporary file is removed when it goes out of scope, whatever happened.
        QTemporaryFile local(QDir::tempPath() + QStringLiteral("/qrv-upload-XXXXXX.lua"));
        if (!local.open())
            return DeviceResponse::failure(UPLOAD_FAILED + local.errorString());
        const QByteArray bytes = content.toUtf8();
        if (local.write(bytes) != bytes.size() || !local.flush())
            return DeviceResponse::failure(UPLOAD_FAILED + local.errorString());
        // Closing after the flush leaves the complete file on disk for the upload. `local` removes
        // it when the lambda returns.
        local.close();
        const DeviceResponse uploaded = m_client.upload_file(local.fileName(), remote_path);
        if (!uploaded.success)
            return DeviceResponse::failure(UPLOAD_FAILED + uploaded.error);
        // The run uses the uploaded remote path, not the local temporary file.
        return m_client.run_script(remote_path);
    });
}

void ScriptRunner::stop_script()
{
    // Connection is checked on the calling thread. If it drops afterwards, the failure comes from
    // the device call on the worker.
    if (!m_client.is_connected())
        return;
    m_workers.start([this] {
        QString name;
        {
            QMutexLocker lock(&m_mutex);
            // The name is read before the device call, because the flag and the name are cleared
            // afterwards.
            name = m_name.isEmpty() ? STOP_NAME : m_name;
        }
        std::optional<DeviceResponse> response;
        QString failure;
        try {
            response = m_client.stop_script();
        } catch (const std::exception &error) {
            failure = failure_text(error);
        }
        {
            QMutexLocker lock(&m_mutex);
            // This clears the flag whatever the stop's outcome and whichever ticket set it, so
            // is_running is false after any stop.
            m_running = false;
            m_name.clear();
        }
        // The failure text is the device's error when it answered, and otherwise the exception's
        // text.
        if (response && response->success)
            Q_EMIT script_finished(name, true, STOPPED);
        else
            Q_EMIT script_output(STOP_FAILED + (response ? response->error : failure));
    });
}

void ScriptRunner::syntax_check(const QString &content)
{
    m_workers.start([this, content] {
        try {
            // compile answers validity and a message; an empty message on failure is replaced by
            // the generic syntax-error text.
            const auto [valid, message] = get_lua_engine().compile(content);
            if (valid)
                Q_EMIT syntax_check_result(true, SYNTAX_OK);
            else
                Q_EMIT syntax_check_result(false, message.isEmpty() ? SYNTAX_ERROR : message);
        } catch (const std::exception &error) {
            Q_EMIT syntax_check_result(false, failure_text(error));
        }
    });
}

ScriptRunner &get_script_runner()
{
    return runner.get();
}

void finish_script_runner(int timeout_ms)
{
    // Does nothing when no runner was ever made, so shutdown never creates one just to wait on it.
    if (ScriptRunner *existing = runner.existing())
        existing->wait_for_idle(timeout_ms);
}
