#pragma once

#include "network/blocking_http.h"
#include "network/device_info.h"
#include "network/device_response.h"

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <QUrlQuery>

#include <atomic>
#include <functional>
#include <optional>
#include <utility>

// The tool's one connection to a device agent: remembers the device the user connected to and
// wraps the agent's HTTP API. Every call blocks its caller (any thread; calls from several
// threads run side by side) and ends within its time-out; failures come back as values with a
// Chinese text, never as exceptions.
class DeviceClient : public QObject
{
    Q_OBJECT

public:
    // How long each call may take, in milliseconds.
    struct Timeouts
    {
        int call = 10000; // connect and every call not named below
        int screenshot_connect = 2000;
        int screenshot_read = 10000;
        int is_running = 2000;
        int check_syntax = 5000;
        int encrypt = 30000;
    };

    // Larger replies (screenshots included) are refused.
    static constexpr qint64 MAX_REPLY_BYTES = blocking_http::DEFAULT_MAX_REPLY_BYTES;

    explicit DeviceClient(QObject *parent = nullptr);
    ~DeviceClient() override;

    Timeouts timeouts() const;
    // Shorter time-outs let tests see a stalled device out quickly.
    void set_timeouts(const Timeouts &timeouts);

    // Lets a run of editor text give up before its spawn goes out (a stop came first).
    class RunGate
    {
    public:
        virtual ~RunGate() = default;
        // Polled while the run waits for the device; true ends the wait and the run.
        virtual bool abandoned() const = 0;
        // Asked once, right before the spawn is sent; false, and the run gives up unspawned.
        virtual bool claim_spawn() = 0;
    };
    static const QString RUN_ABANDONED;

    // Connection. connect() asks the device for its id; true when it answered 200. It blocks; the
    // window uses connect_async().
    bool connect(const DeviceInfo &device);
    bool connect_to(const QString &ip, int port = DeviceInfo::DEFAULT_PORT);
    // The same connect on a worker of the client's; its end comes as connect_finished (with the
    // same signals as connect() before it). A newer connect_async() or cancel_connect() ends a
    // pending one at once: it changes nothing and finishes with ok false, without an error.
    void connect_async(const DeviceInfo &device);
    void cancel_connect();
    bool is_connecting() const;
    void disconnect();
    bool is_connected() const { return m_connected.load(); }
    // Ends the calls in flight at once and every later one (for the end of the process).
    void cancel_calls() { m_closing.store(true); }
    std::optional<DeviceInfo> device() const;
    // "http://ip:port", empty when no device was ever given.
    QString base_url() const;

    // Screen.
    std::optional<QByteArray> get_screenshot();
    // Fetches on a worker; answers with screenshot_received or error_occurred.
    void get_screenshot_async();

    // Scripts.
    DeviceResponse spawn_script(const QString &code);
    DeviceResponse _upload_script_file(const QString &code, const QString &name);
    bool is_script_running();
    // Whether a script runs on the device; no value when the device did not say.
    std::optional<bool> script_running_state();
    DeviceResponse run_script(const QString &path);
    DeviceResponse stop_script();
    DeviceResponse upload_file(const QString &local_path, const QString &remote_path);
    // No value when the device did not answer 200; `error` then says why.
    std::optional<QByteArray> encrypt_script(const QString &code, QString *error = nullptr);
    std::pair<bool, QString> check_syntax(const QString &code);
    DeviceResponse recycle_script();
    DeviceResponse get_device_info();
    DeviceResponse _upload_content(const QString &code, const QString &name);
    // Uploads editor text under "lua/scripts/" and starts it with a short chunk, the log
    // header (injection) in front when given.
    DeviceResponse run_script_content(const QString &code, const QString &filename = QString(),
                                      const QString &injection = QString(),
                                      RunGate *gate = nullptr);

    // The generic calls: status 200 gives the JSON (or text) as data, another "HTTP <status>".
    DeviceResponse _get(const QString &path, const QUrlQuery &query = QUrlQuery());
    DeviceResponse _post(const QString &path, const QJsonObject &json);

    // The Lua statement that runs lua/scripts/<file_name> from the agent's home folder.
    static QString start_command(const QString &file_name);

    static const QString TEMP_SCRIPT_NAME;
    static const QString NOT_CONNECTED;

Q_SIGNALS:
    void connected();
    void disconnected();
    // A connect_async() ended; `ok` when the device is connected now.
    void connect_finished(bool ok);
    void screenshot_received(const QByteArray &data);
    void error_occurred(const QString &message);
    // Declared for listeners; no call emits it.
    void response_received(const DeviceResponse &response);

private:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    // How a connect went, before anything of it is applied.
    struct ConnectOutcome
    {
        bool ok = false;
        QString device_id;
        // The error_occurred text, empty for none.
        QString error;
        bool cancelled = false;
    };

    // One exchange with the connected device; no value when none is connected.
    std::optional<blocking_http::Result> call(const QByteArray &method, const QString &path,
                                              int timeout_ms, const QByteArray &body = {},
                                              const Headers &headers = {},
                                              const std::function<bool()> &cancelled = {});
    blocking_http::Result exchange(blocking_http::Request request, const QString &base,
                                   const std::function<bool()> &cancelled = {});
    DeviceResponse upload_script_file(const QString &code, const QString &name,
                                      const std::function<bool()> &cancelled);
    std::optional<bool> running_state(const std::function<bool()> &cancelled);
    ConnectOutcome attempt_connect(const DeviceInfo &device,
                                   const std::function<bool()> &cancelled);
    bool apply_connect(const DeviceInfo &device, const ConnectOutcome &outcome);
    // How a call failed (not connected, no answer, a status other than 200); no value when the
    // device answered 200.
    static std::optional<DeviceResponse>
    call_failure(const std::optional<blocking_http::Result> &result);
    // spawn and write_file: status 200 and, for a JSON reply, code 0.
    static DeviceResponse coded_response(const std::optional<blocking_http::Result> &result,
                                         const QString &fallback_error);
    void set_device(const std::optional<DeviceInfo> &device);

    mutable QMutex m_mutex;
    Timeouts m_timeouts;
    std::optional<DeviceInfo> m_device;
    QString m_base_url;
    std::atomic_bool m_connected{false};
    // Set when the client goes, so calls still waiting on a device end at once.
    std::atomic_bool m_closing{false};
    // Which connect_async() is the current one; older ones end unapplied.
    std::atomic<quint64> m_connect_attempt{0};
    std::atomic_bool m_connecting{false};
    QThreadPool m_workers;
    QThreadPool m_connector;
};

// The process-wide client, created on first use.
DeviceClient &get_device_client();
