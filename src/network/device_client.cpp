/*
 * Talks to one device over plain HTTP through blocking_http, building each URL from a base address
 * kept with the device info. The device, its base URL and the timeouts sit behind m_mutex. The
 * connected, connecting, attempt and closing flags are atomics read from worker threads.
 * Connecting runs attempt_connect, either inline or on the single-thread m_connector pool, and
 * applies the outcome with apply_connect on the client's own thread. get_screenshot_async runs on
 * the two-thread m_workers pool. The destructor sets m_closing, which cancels every pending
 * exchange, then waits for both pools.
 */
#include "network/device_client.h"

#include "network/network_log.h"

#include <QJsonDocument>

using blocking_http::Failure;
using blocking_http::Result;

const QString DeviceClient::TEMP_SCRIPT_NAME = QStringLiteral("QRVColorPicker-Temp.lua");
const QString DeviceClient::NOT_CONNECTED = QStringLiteral("未连接到设备");
const QString DeviceClient::RUN_ABANDONED = QStringLiteral("启动已取消");

DeviceClient::DeviceClient(QObject *parent) : QObject(parent)
{
    register_device_types();
    qRegisterMetaType<DeviceResponse>();
    m_workers.setObjectName(QStringLiteral("DeviceClient"));
    // The worker pool runs at most two calls at a time; the connector has one thread, so connect
    // attempts run one after another.
    m_workers.setMaxThreadCount(2);
    m_connector.setObjectName(QStringLiteral("DeviceConnect"));
    m_connector.setMaxThreadCount(1);
}

DeviceClient::~DeviceClient()
{
    // m_closing makes every running exchange's cancel callback answer true, so the waits below end
    // within the cancel poll interval rather than running out their timeouts.
    m_closing.store(true);
    m_connector.waitForDone();
    m_workers.waitForDone();
}

DeviceClient::Timeouts DeviceClient::timeouts() const
{
    QMutexLocker lock(&m_mutex);
    return m_timeouts;
}

void DeviceClient::set_timeouts(const Timeouts &timeouts)
{
    QMutexLocker lock(&m_mutex);
    m_timeouts = timeouts;
}

std::optional<DeviceInfo> DeviceClient::device() const
{
    QMutexLocker lock(&m_mutex);
    return m_device;
}

QString DeviceClient::base_url() const
{
    QMutexLocker lock(&m_mutex);
    return m_base_url;
}

void DeviceClient::set_device(const std::optional<DeviceInfo> &device)
{
    QMutexLocker lock(&m_mutex);
    m_device = device;
    m_base_url = device ? QStringLiteral("http://%1:%2").arg(device->ip).arg(device->port)
                        : QString();
}

Result DeviceClient::exchange(blocking_http::Request request, const QString &base,
                              const std::function<bool()> &cancelled)
{
    request.url = QUrl(base + request.url.toString(QUrl::FullyEncoded));
    // The caller's cancel callback, if any, is combined with the client's closing flag.
    request.cancelled = [this, cancelled] {
        return m_closing.load() || (cancelled && cancelled());
    };
    return blocking_http::run(request);
}

std::optional<Result> DeviceClient::call(const QByteArray &method, const QString &path,
                                         int timeout_ms, const QByteArray &body,
                                         const Headers &headers,
                                         const std::function<bool()> &cancelled)
{
    // nullopt means not connected, and no request is made.
    if (!is_connected())
        return std::nullopt;
    blocking_http::Request request;
    request.method = method;
    request.url = QUrl(path);
    request.timeout_ms = timeout_ms;
    request.body = body;
    request.headers = headers;
    return exchange(request, base_url(), cancelled);
}

DeviceClient::ConnectOutcome DeviceClient::attempt_connect(const DeviceInfo &device,
                                                           const std::function<bool()> &cancelled)
{
    const QString address = device.key();
    blocking_http::Request request;
    request.url = QUrl(QStringLiteral("/deviceid"));
    request.timeout_ms = timeouts().call;
    const QString base = QStringLiteral("http://%1:%2").arg(device.ip).arg(device.port);

    ConnectOutcome outcome;
    Result result = exchange(request, base, cancelled);
    // A refused or dropped connection gets one more try; a device that answers does not.
    if (result.failure == Failure::CONNECT) {
        result = exchange(request, base, cancelled);
        // If the retry also fails in any way other than cancellation, the error is a plain
        // cannot-connect message. Only a retry that returns 200 or is cancelled falls through to
        // the checks below.
        if (result.failure != Failure::CANCELLED && !result.ok()) {
            outcome.error = QStringLiteral("无法连接到 ") + address;
            return outcome;
        }
    }
    if (result.failure == Failure::CANCELLED) {
        outcome.cancelled = true;
        return outcome;
    }
    if (result.failure == Failure::TIMEOUT) {
        outcome.error = QStringLiteral("连接超时: ") + address;
        return outcome;
    }
    if (!result.answered()) {
        outcome.error = QStringLiteral("连接失败: ") + result.error;
        return outcome;
    }
    // A device that answers with any status other than 200 gives a failed outcome with no error
    // text, so apply_connect emits no error_occurred.
    if (result.status != 200)
        return outcome;
    outcome.ok = true;
    // The device id is the reply body, trimmed of surrounding whitespace.
    outcome.device_id = QString::fromUtf8(result.body).trimmed();
    return outcome;
}

bool DeviceClient::apply_connect(const DeviceInfo &device, const ConnectOutcome &outcome)
{
    // A cancelled attempt changes nothing and emits nothing.
    if (outcome.cancelled)
        return false;
    if (!outcome.ok) {
        // A failed connect leaves no device connected, the one before included.
        set_device(device);
        m_connected.store(false);
        if (!outcome.error.isEmpty())
            Q_EMIT error_occurred(outcome.error);
        return false;
    }
    DeviceInfo connected_device = device;
    connected_device.device_id = outcome.device_id;
    set_device(connected_device);
    m_connected.store(true);
    Q_EMIT connected();
    return true;
}

bool DeviceClient::connect(const DeviceInfo &device)
{
    // A blocking connect replaces any pending one.
    cancel_connect();
    return apply_connect(device, attempt_connect(device, {}));
}

void DeviceClient::connect_async(const DeviceInfo &device)
{
    // Each async connect takes a new attempt number. A later connect_async or cancel_connect bumps
    // it, which cancels this attempt's exchange through superseded and drops its queued result.
    const quint64 attempt = ++m_connect_attempt;
    m_connecting.store(true);
    m_connector.start([this, device, attempt] {
        const auto superseded = [this, attempt] { return m_connect_attempt.load() != attempt; };
        const ConnectOutcome outcome = attempt_connect(device, superseded);
        // No callback is queued once the client is closing.
        if (m_closing.load())
            return;
        QMetaObject::invokeMethod(
            this,
            [this, device, attempt, outcome] {
                if (m_connect_attempt.load() != attempt)
                    return;
                m_connecting.store(false);
                Q_EMIT connect_finished(apply_connect(device, outcome));
            },
            Qt::QueuedConnection);
    });
}

void DeviceClient::cancel_connect()
{
    // exchange(false) lets only one caller clear a pending connect. connect_finished(false) is
    // therefore emitted at most once per pending attempt, and not at all when none is pending.
    if (!m_connecting.exchange(false))
        return;
    ++m_connect_attempt;
    Q_EMIT connect_finished(false);
}

bool DeviceClient::is_connecting() const
{
    return m_connecting.load();
}

bool DeviceClient::connect_to(const QString &ip, int port)
{
    DeviceInfo device;
    device.ip = ip;
    device.port = port;
    return connect(device);
}

void DeviceClient::disconnect()
{
    // A pending connect is cancelled first, which emits connect_finished(false) before
    // disconnected.
    cancel_connect();
    set_device(std::nullopt);
    m_connected.store(false);
    Q_EMIT disconnected();
}

std::optional<QByteArray> DeviceClient::get_screenshot()
{
    if (!is_connected()) {
        qCWarning(lcDevice).noquote() << QStringLiteral("获取截图失败: ") + NOT_CONNECTED;
        return std::nullopt;
    }
    blocking_http::Request request;
    request.url = QUrl(QStringLiteral("/snapshot"));
    // Screenshots use their own connect and read limits and MAX_REPLY_BYTES instead of the call
    // timeout and the request's default reply cap.
    const Timeouts limits = timeouts();
    request.connect_timeout_ms = limits.screenshot_connect;
    request.timeout_ms = limits.screenshot_read;
    request.max_reply_bytes = MAX_REPLY_BYTES;
    const Result result = exchange(request, base_url());
    if (result.ok())
        return result.body;
    // An answer with another status is logged as, for example, HTTP 404; a failed exchange logs
    // the transport error text.
    const QString why = result.answered() ? QStringLiteral("HTTP %1").arg(result.status)
                                          : result.error;
    qCWarning(lcDevice).noquote() << QStringLiteral("获取截图失败: ") + why;
    return std::nullopt;
}

void DeviceClient::get_screenshot_async()
{
    if (!is_connected()) {
        Q_EMIT error_occurred(NOT_CONNECTED);
        return;
    }
    m_workers.start([this] {
        const std::optional<QByteArray> data = get_screenshot();
        if (m_closing.load())
            return;
        // The answer is emitted in the client's own thread.
        QMetaObject::invokeMethod(
            this,
            [this, data] {
                // An empty image is reported as an error, the same as no reply.
                if (data && !data->isEmpty())
                    Q_EMIT screenshot_received(*data);
                else
                    Q_EMIT error_occurred(QStringLiteral("获取截图失败"));
            },
            Qt::QueuedConnection);
    });
}

std::optional<DeviceResponse> DeviceClient::call_failure(const std::optional<Result> &result)
{
    // Maps a call result to a failure response, or to nullopt when the device answered 200. No
    // result means not connected, and an unanswered exchange carries its error text. Any other
    // status becomes text such as HTTP 500.
    if (!result)
        return DeviceResponse::failure(NOT_CONNECTED);
    if (!result->answered())
        return DeviceResponse::failure(result->error);
    if (result->status != 200)
        return DeviceResponse::failure(QStringLiteral("HTTP %1").arg(result->status));
    return std::nullopt;
}

DeviceResponse DeviceClient::_get(const QString &path, const QUrlQuery &query)
{
    QUrl url(path);
    url.setQuery(query);
    const std::optional<Result> result = call("GET", url.toString(), timeouts().call);
    if (std::optional<DeviceResponse> failed = call_failure(result))
        return *failed;
    return DeviceResponse::ok(device_reply::data(result->body));
}

DeviceResponse DeviceClient::_post(const QString &path, const QJsonObject &json)
{
    // The JSON goes out compact with an application/json Content-Type, under the general call
    // timeout.
    const std::optional<Result> result =
        call("POST", path, timeouts().call, QJsonDocument(json).toJson(QJsonDocument::Compact),
             {{"Content-Type", "application/json"}});
    if (std::optional<DeviceResponse> failed = call_failure(result))
        return *failed;
    return DeviceResponse::ok(device_reply::data(result->body));
}
