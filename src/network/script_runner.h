#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>

class DeviceClient;
struct DeviceResponse;

// The editor side's script commands: run editor text on the connected device, stop the device's
// script, check syntax locally. Every operation returns at once; the device calls run on
// short-lived workers and the compile on a worker of its own (so a stalled device never holds a
// check up), and the outcomes come back as signals, emitted on those workers (receivers in the
// GUI thread get them queued).
//
// A stop cancels a start that has not reached its spawn yet (the script never starts); when
// the spawn is already out, the stop waits for its answer and stops the script after it. Only a
// stop the device accepted reports "脚本已停止".
class ScriptRunner : public QObject
{
    Q_OBJECT

public:
    // The name a run takes when its editor has no file.
    static const QString UNTITLED;
    static const QString STARTED;
    static const QString STOPPED;

    // Makes the log header on the worker, right before the upload (it may wait for the device).
    using HeaderMaker = std::function<QString()>;

    // Uses the process-wide device client.
    explicit ScriptRunner(QObject *parent = nullptr);
    explicit ScriptRunner(DeviceClient &client, QObject *parent = nullptr);
    // Waits for the requests still in flight (each ends within its device time-out).
    ~ScriptRunner() override;

    // Uploads `content` unchanged and starts it behind `injection` (the log header, may be empty);
    // `filename` has no folder and is empty for an untitled editor.
    void run_script(const QString &content, const QString &filename,
                    const QString &injection = QString());
    // The same, with the header made on the worker.
    void run_script(const QString &content, const QString &filename, HeaderMaker injection);
    // Starts a file that is on the device already.
    void run_script_file(const QString &path);
    // Writes `content` to a temporary local file, uploads it to `remote_path` and starts it there.
    void upload_and_run(const QString &content, const QString &remote_path);
    // Not blocked by a start in flight (see above); clears the running flag when it ends. Does
    // nothing while no device is connected.
    void stop_script();
    // Compiles locally; needs no device.
    void syntax_check(const QString &content);

    // From the moment a start is accepted until the device has answered it.
    bool is_running() const;
    DeviceClient &client() const { return m_client; }
    // Waits up to `timeout_ms` for the requests in flight; true when none is left.
    bool wait_for_idle(int timeout_ms);

Q_SIGNALS:
    void script_started(const QString &name);
    void script_finished(const QString &name, bool success, const QString &message);
    void script_output(const QString &text);
    void syntax_check_result(bool passed, const QString &message);

private:
    struct Start;
    // What a start does on its worker; it claims the spawn through its start right before it
    // and gives up when a stop came first.
    using StartWork = std::function<DeviceResponse(Start &start)>;

    // The checks every start makes; the accepted (and announced) start, else null.
    std::shared_ptr<Start> accept_start(const QString &name);
    // Runs `work` on a worker and reports its outcome.
    void start_on_worker(const std::shared_ptr<Start> &start, StartWork work);
    void clear_running(const std::shared_ptr<Start> &start);

    DeviceClient &m_client;
    QThreadPool m_workers;
    QThreadPool m_checks;
    mutable QMutex m_mutex;
    // The start in flight, null when none.
    std::shared_ptr<Start> m_start;
};

// The process-wide runner, created on first use.
ScriptRunner &get_script_runner();
// Waits up to `timeout_ms` for the process-wide runner's requests (a stop sent while the window
// closed, say) when it was ever made; made for the end of the process.
void finish_script_runner(int timeout_ms);
