/*
 * Starts, uploads, stops and syntax-checks scripts away from the caller's thread. accept_start
 * admits one start at a time by keeping a shared Start in m_start under the mutex. start_on_worker
 * runs the device work on the worker pool, clears m_start and reports script_finished. The Start
 * is the gate shared with a stop: before the spawn is claimed a stop cancels it, and after the
 * claim the stop waits for the start to end before asking the device to stop. Syntax checks use a
 * pool of their own. One process-wide runner is kept in a LazyService.
 */
#include "network/script_runner.h"

#include "core/lua/lua_engine.h"
#include "network/device_client.h"
#include "network/device_response.h"
#include "network/lazy_service.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryFile>
#include <QWaitCondition>

#include <exception>

namespace {

const QString ALREADY_RUNNING = QStringLiteral("已有脚本在运行");
const QString STOP_FAILED = QStringLiteral("停止失败: ");
const QString UPLOAD_FAILED = QStringLiteral("上传失败: ");
const QString SYNTAX_OK = QStringLiteral("语法正确");
const QString SYNTAX_ERROR = QStringLiteral("语法错误");
// Used as the reported name when a stop comes with no start in flight.
const QString STOP_NAME = QStringLiteral("script");

// Idle workers end soon: the runner's threads are short-lived.
constexpr int WORKER_EXPIRY_MS = 2000;
// A start, a stop waiting for it and a few more never wait for a free thread.
constexpr int MAX_WORKERS = 4;

// An exception with an empty what() still yields a readable message.
QString failure_text(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("未知错误") : text;
}

LazyService<ScriptRunner> runner;

} // namespace

const QString ScriptRunner::UNTITLED = QStringLiteral("未命名");
const QString ScriptRunner::STARTED = QStringLiteral("脚本已启动");
const QString ScriptRunner::STOPPED = QStringLiteral("脚本已停止");

// One accepted start, shared by its worker and a stop that comes while it is in flight.
struct ScriptRunner::Start : DeviceClient::RunGate
{
    explicit Start(const QString &start_name) : name(start_name) {}

    // True once a stop cancelled this start before its spawn.
    bool abandoned() const override
    {
        QMutexLocker lock(&mutex);
        return stop_requested;
    }
    // Both claim and cancel take the mutex, so exactly one of them wins: a claimed spawn can no
    // longer be cancelled, and a cancelled start can no longer be claimed.
    bool claim_spawn() override
    {
        QMutexLocker lock(&mutex);
        if (stop_requested)
            return false;
        spawning = true;
        return true;
    }
    // A stop: true when the start gives up before its spawn, false when the spawn is out.
    bool cancel()
    {
        QMutexLocker lock(&mutex);
        // A stop that arrives after the claim gets false and must wait for the start to end
        // instead.
        if (spawning)
            return false;
        stop_requested = true;
        return true;
    }
    void finish()
    {
        QMutexLocker lock(&mutex);
        // done is set under the mutex, so a wait that begins after finish returns at once instead
        // of missing the wake-up.
        done = true;
        finished.wakeAll();
    }
    void wait_until_done()
    {
        QMutexLocker lock(&mutex);
        // The loop rechecks done, so a spurious wake-up goes back to waiting.
        while (!done)
            finished.wait(&mutex);
    }

    const QString name;
    mutable QMutex mutex;
    QWaitCondition finished;
    bool stop_requested = false;
    bool spawning = false;
    bool done = false;
};

ScriptRunner::ScriptRunner(QObject *parent) : ScriptRunner(get_device_client(), parent) {}

ScriptRunner::ScriptRunner(DeviceClient &client, QObject *parent)
    : QObject(parent), m_client(client)
{
    m_workers.setObjectName(QStringLiteral("ScriptRunner"));
    m_workers.setMaxThreadCount(MAX_WORKERS);
    m_workers.setExpiryTimeout(WORKER_EXPIRY_MS);
    // Checks never queue behind device calls.
    m_checks.setObjectName(QStringLiteral("SyntaxCheck"));
    m_checks.setMaxThreadCount(1);
    m_checks.setExpiryTimeout(WORKER_EXPIRY_MS);
}

ScriptRunner::~ScriptRunner()
{
    m_checks.waitForDone();
    m_workers.waitForDone();
}

bool ScriptRunner::is_running() const
{
    QMutexLocker lock(&m_mutex);
    return m_start != nullptr;
}

bool ScriptRunner::wait_for_idle(int timeout_ms)
{
    QDeadlineTimer deadline(timeout_ms);
    // One deadline covers both waits: with 3000 ms and workers that take 2000, the checks get the
    // remaining 1000 or so.
    return m_workers.waitForDone(int(deadline.remainingTime())) &&
           m_checks.waitForDone(int(deadline.remainingTime()));
}

std::shared_ptr<ScriptRunner::Start> ScriptRunner::accept_start(const QString &name)
{
    std::shared_ptr<Start> start;
    {
        QMutexLocker lock(&m_mutex);
        // The lock is released before emitting, so a slot that calls is_running does not deadlock
        // on the non-recursive mutex.
        if (m_start) {
            lock.unlock();
            Q_EMIT script_finished(name, false, ALREADY_RUNNING);
            return nullptr;
        }
        if (!m_client.is_connected()) {
            lock.unlock();
            Q_EMIT script_finished(name, false, DeviceClient::NOT_CONNECTED);
            return nullptr;
        }
        start = std::make_shared<Start>(name);
        // m_start is set before any work is queued, so is_running is true as soon as the start is
        // accepted.
        m_start = start;
    }
    Q_EMIT script_started(name);
    return start;
}

void ScriptRunner::clear_running(const std::shared_ptr<Start> &start)
{
    QMutexLocker lock(&m_mutex);
    // An old start that ends late never clears a newer one.
    if (m_start == start)
        m_start.reset();
}

void ScriptRunner::start_on_worker(const std::shared_ptr<Start> &start, StartWork work)
{
    m_workers.start([this, start, work = std::move(work)] {
        bool success = false;
        QString message;
        try {
            // The work may throw; the exception's text then becomes the failure message.
            const DeviceResponse response = work(*start);
            success = response.success;
            message = success ? STARTED : response.error;
        } catch (const std::exception &error) {
            message = failure_text(error);
        }
        // Cleared before the report, so listeners to script_finished already see no script
        // running.
        clear_running(start);
        // A start a stop cancelled says nothing: the stop reports.
        if (success || !start->abandoned())
            Q_EMIT script_finished(start->name, success, message);
        // Called last: a stop waiting in wait_until_done goes on only after this start has cleared
        // itself and reported.
        start->finish();
    });
}

void ScriptRunner::run_script(const QString &content, const QString &filename,
                              const QString &injection)
{
    // A fixed header is wrapped in a maker that returns it.
    run_script(content, filename, [injection] { return injection; });
}

void ScriptRunner::run_script(const QString &content, const QString &filename,
                              HeaderMaker injection)
{
    const std::shared_ptr<Start> start = accept_start(filename.isEmpty() ? UNTITLED : filename);
    if (!start)
        return;
    start_on_worker(start, [this, content, filename, injection](Start &gate) {
        // The header is built on the worker, and a stop that came during its making ends the start
        // before any device call is made.
        const QString header = injection ? injection() : QString();
        if (gate.abandoned())
            return DeviceResponse::failure(DeviceClient::RUN_ABANDONED);
        return m_client.run_script_content(content, filename, header, &gate);
    });
}

void ScriptRunner::run_script_file(const QString &path)
{
    const std::shared_ptr<Start> start = accept_start(path.isEmpty() ? UNTITLED : path);
    if (!start)
        return;
    start_on_worker(start, [this, path](Start &gate) {
        // The claim comes just before the spawn request; after it, a stop waits for this start
        // instead of cancelling it.
        if (!gate.claim_spawn())
            return DeviceResponse::failure(DeviceClient::RUN_ABANDONED);
        return m_client.run_script(path);
    });
}

void ScriptRunner::upload_and_run(const QString &content, const QString &remote_path)
{
    const std::shared_ptr<Start> start =
        accept_start(remote_path.isEmpty() ? UNTITLED : remote_path);
    if (!start)
        return;
    start_on_worker(start, [this, content, remote_path](Start &gate) {
        // The temporary file is removed when it goes out of scope, whatever happened.
        QTemporaryFile local(QDir::tempPath() + QStringLiteral("/qrv-upload-XXXXXX.lua"));
        if (!local.open())
            return DeviceResponse::failure(UPLOAD_FAILED + local.errorString());
        const QByteArray bytes = content.toUtf8();
        // A short write or a failed flush ends the start before anything is uploaded.
        if (local.write(bytes) != bytes.size() || !local.flush())
            return DeviceResponse::failure(UPLOAD_FAILED + local.errorString());
        // close keeps the file, which is removed only when local is destroyed, after the upload
        // has read it by name.
        local.close();
        const DeviceResponse uploaded = m_client.upload_file(local.fileName(), remote_path);
        if (!uploaded.success)
            return DeviceResponse::failure(UPLOAD_FAILED + uploaded.error);
        // A stop during the upload leaves the file uploaded but keeps it from being run.
        if (!gate.claim_spawn())
            return DeviceResponse::failure(DeviceClient::RUN_ABANDONED);
        return m_client.run_script(remote_path);
    });
}

void ScriptRunner::stop_script()
{
    // With no device connected, a stop does nothing and reports nothing.
    if (!m_client.is_connected())
        return;
    std::shared_ptr<Start> start;
    {
        QMutexLocker lock(&m_mutex);
        start = m_start;
    }
    // A start that has not spawned yet never will; one whose spawn is out is stopped after it.
    const bool spawn_out = start && !start->cancel();
    // The name reported on success is the start's own, or STOP_NAME when none was in flight.
    const QString name = start ? start->name : STOP_NAME;
    m_workers.start([this, start, spawn_out, name] {
        // This worker thread blocks until the start has ended, which is why the pool keeps more
        // than one thread.
        if (spawn_out)
            start->wait_until_done();
        std::optional<DeviceResponse> response;
        QString failure;
        try {
            response = m_client.stop_script();
        } catch (const std::exception &error) {
            failure = failure_text(error);
        }
        // The comparison in clear_running keeps this from clearing a newer start accepted in the
        // meantime.
        if (start)
            clear_running(start);
        // A failed stop is reported as output, not as script_finished; without a response, the
        // exception's text is shown.
        if (response && response->success)
            Q_EMIT script_finished(name, true, STOPPED);
        else
            Q_EMIT script_output(STOP_FAILED + (response ? response->error : failure));
    });
}

void ScriptRunner::syntax_check(const QString &content)
{
    m_checks.start([this, content] {
        try {
            // Compiled on the check thread; an invalid script with an empty message gets the
            // generic syntax-error text.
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
    // Waits only when a runner exists, bounded by timeout_ms.
    if (ScriptRunner *existing = runner.existing())
        existing->wait_for_idle(timeout_ms);
}
