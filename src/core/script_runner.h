#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

class DeviceClient;
struct DeviceResponse;

// The editor side's script commands: run editor text on the connected device, stop the device's
// script, check syntax locally. Every operation returns at once; the device calls and the
// compile run on short-lived workers, and the outcomes come back as signals, emitted on those
// workers (receivers in the GUI thread get them queued).
class ScriptRunner : public QObject
{
    Q_OBJECT

public:
    // The name a run takes when its editor has no file.
    static const QString UNTITLED;

    // Uses the process-wide device client.
    explicit ScriptRunner(QObject *parent = nullptr);
    explicit ScriptRunner(DeviceClient &client, QObject *parent = nullptr);
    // Waits for the requests still in flight (each ends within its device time-out).
    ~ScriptRunner() override;

    // Uploads `content` unchanged and starts it behind `injection` (the log header, may be empty);
    // `filename` has no folder and is empty for an untitled editor.
    void run_script(const QString &content, const QString &filename,
                    const QString &injection = QString());
    // Starts a file that is on the device already.
    void run_script_file(const QString &path);
    // Writes `content` to a temporary local file, uploads it to `remote_path` and starts it there.
    void upload_and_run(const QString &content, const QString &remote_path);
    // Not blocked by a start in flight; clears the running flag when it ends. Does nothing while
    // no device is connected.
    void stop_script();
    // Compiles locally; needs no device.
    void syntax_check(const QString &content);

    // From the moment a start is accepted until the device has answered it.
    bool is_running() const;
    // Waits up to `timeout_ms` for the requests in flight; true when none is left.
    bool wait_for_idle(int timeout_ms);

Q_SIGNALS:
    void script_started(const QString &name);
    void script_finished(const QString &name, bool success, const QString &message);
    void script_output(const QString &text);
    void syntax_check_result(bool passed, const QString &message);

private:
    // The checks every start makes; true when the start was accepted (and announced), with its
    // ticket in `ticket`.
    bool accept_start(const QString &name, quint64 *ticket);
    // Runs `start` on a worker and reports its outcome for the start with that ticket.
    void start_on_worker(const QString &name, quint64 ticket,
                         std::function<DeviceResponse()> start);
    void clear_running(quint64 ticket);

    DeviceClient &m_client;
    QThreadPool m_workers;
    mutable QMutex m_mutex;
    bool m_running = false;
    QString m_name;
    // Which start set the flag, so an old start that ends late never clears a newer one's.
    quint64 m_ticket = 0;
};

// The process-wide runner, created on first use.
ScriptRunner &get_script_runner();
// Waits up to `timeout_ms` for the process-wide runner's requests (a stop sent while the window
// closed, say) when it was ever made; made for the end of the process.
void finish_script_runner(int timeout_ms);
