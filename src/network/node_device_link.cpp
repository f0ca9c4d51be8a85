/*
 * Runs the node debugger's device calls on three single-thread pools, for refreshes, actions and
 * device info, so that each kind runs in order and none of them blocks the others or the owner's
 * thread. Each worker hands its result back through a queued invokeMethod on this object, where
 * the signals are emitted. m_refreshing is set by refresh and cleared in that queued call.
 * m_closing, set by the destructor, is checked between steps and passed to the bridge read as its
 * cancel flag. A closing link therefore drops the rest of a refresh without reporting it.
 */
#include "network/node_device_link.h"

#include "core/display_text.h"
#include "core/node_tree/node_code.h"
#include "network/device_client.h"
#include "network/node_bridge.h"

#include <QThread>

namespace {

// Status lines show at most 30 characters of bad output and 25 of an error text.
constexpr int STATUS_OUTPUT_CHARS = 30;
constexpr int STATUS_ERROR_CHARS = 25;

QString parse_failure(const QString &why)
{
    // An error of 40 characters is cut to its first 25 before display_text.
    return QStringLiteral(" 解析失败: ") + display_text(why.left(STATUS_ERROR_CHARS), 200);
}

} // namespace

const QString NodeDeviceLink::FETCHING = QStringLiteral(" 获取中...");
const QString NodeDeviceLink::SPAWN_FAILED = QStringLiteral(" 节点树获取失败");

NodeDeviceLink::NodeDeviceLink(QObject *parent) : QObject(parent)
{
    m_refresh_worker.setObjectName(QStringLiteral("NodeRefresh"));
    // One thread per pool keeps actions in the order they were sent.
    m_refresh_worker.setMaxThreadCount(1);
    m_action_worker.setObjectName(QStringLiteral("NodeActions"));
    m_action_worker.setMaxThreadCount(1);
    m_info_worker.setObjectName(QStringLiteral("NodeDeviceInfo"));
    m_info_worker.setMaxThreadCount(1);
}

NodeDeviceLink::~NodeDeviceLink()
{
    // Set first, so that running workers see it at their next check; queued actions and info
    // lookups are cleared, and the waits then cover only the work already under way.
    m_closing.store(true);
    m_action_worker.clear();
    m_info_worker.clear();
    m_action_worker.waitForDone();
    m_refresh_worker.waitForDone();
    m_info_worker.waitForDone();
}

bool NodeDeviceLink::refresh()
{
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    // While a refresh is out, a second call returns false until refresh_finished has been emitted.
    if (m_refreshing || !client.is_connected() || !device)
        return false;
    m_refreshing = true;
    // The ip is copied so the worker reads from the device that was connected at the time of the
    // call.
    const QString ip = device->ip;
    m_refresh_worker.start([this, ip] { run_refresh(ip); });
    return true;
}

bool NodeDeviceLink::pause(int ms) const
{
    constexpr int SLICE_MS = 20;
    // Sleeps in 20 ms slices so closing is noticed quickly: 500 ms takes 25 slices, and 50 ms
    // takes 20, 20 and 10.
    for (int waited = 0; waited < ms; waited += SLICE_MS) {
        if (m_closing.load())
            return false;
        QThread::msleep(qMin(SLICE_MS, ms - waited));
    }
    // A close during the last slice still yields false.
    return !m_closing.load();
}

void NodeDeviceLink::run_refresh(const QString &ip)
{
    // Runs on the worker; everything it finds goes to the owner's thread.
    auto finish = [this](bool loaded, const QString &status, const NodeTree &tree,
                         const QByteArray &json) {
        // Everything is captured by value, because the worker's locals are gone by the time the
        // queued call runs on the owner's thread.
        QMetaObject::invokeMethod(
            this,
            [this, loaded, status, tree, json] {
                m_refreshing = false;
                Q_EMIT refresh_finished(loaded, status, tree, json);
            },
            Qt::QueuedConnection);
    };
    DeviceClient &client = get_device_client();

    // A missing or undecodable screenshot does not end the refresh; only an image that decodes is
    // sent.
    const std::optional<QByteArray> bytes = client.get_screenshot();
    if (bytes && !bytes->isEmpty()) {
        const QImage image = QImage::fromData(*bytes);
        if (!image.isNull())
            QMetaObject::invokeMethod(
                this, [this, image, shot = *bytes] { Q_EMIT screenshot_fetched(image, shot); },
                Qt::QueuedConnection);
    }
    // A closing link returns without finish, so no refresh_finished is emitted and m_refreshing is
    // never cleared.
    if (m_closing.load())
        return;

    // The tree chunk makes the device write the file that the bridge reads next.
    if (!client.spawn_script(node_code::tree_chunk()).success) {
        finish(false, SPAWN_FAILED, NodeTree(), QByteArray());
        return;
    }
    // Gives the device time to write the file before it is read.
    if (!pause(m_timing.pause_ms))
        return;

    // Passing m_closing lets the destructor cut the bridge wait short instead of waiting out the
    // whole bridge time-out.
    const node_bridge::Read read = node_bridge::read_tree(ip, m_timing.bridge_timeout_ms,
                                                          &m_closing);
    if (m_closing.load())
        return;
    NodeTree tree;
    QString status;
    const bool loaded = evaluate(read, &tree, &status);
    // The JSON is trimmed the same way evaluate trims before parsing, and it is sent only with a
    // loaded tree.
    finish(loaded, status, tree, loaded ? read.output.trimmed() : QByteArray());
}

bool NodeDeviceLink::evaluate(const node_bridge::Read &read, NodeTree *tree, QString *status)
{
    // Start failure, time-out, output cap or cancel: the bridge's error becomes the status.
    if (!read.finished) {
        *status = parse_failure(read.error);
        return false;
    }
    const QByteArray output = read.output.trimmed();
    // A nonzero exit code (-1 after a kill by a signal), empty output or output not starting with
    // '{' counts as a read failure. Up to 120 bytes are decoded and cut to 30 characters, so even
    // 4-byte UTF-8 characters fill the 30.
    if (read.exit_code != 0 || output.isEmpty() || !output.startsWith('{')) {
        const QString shown = output.isEmpty()
                                  ? QStringLiteral("empty")
                                  : QString::fromUtf8(output.left(STATUS_OUTPUT_CHARS * 4))
                                        .left(STATUS_OUTPUT_CHARS);
        *status = QStringLiteral(" 读取失败: ") + display_text(shown, 200);
        return false;
    }
    QString error;
    // The parser's own message becomes the status, cut like any error.
    if (!NodeTree::parse(output, tree, &error)) {
        *status = parse_failure(error);
        return false;
    }
    *status = QStringLiteral(" 已加载 %1 个节点").arg(tree->size());
    return true;
}

// Only the connection is checked here; the chunk runs later, behind earlier actions.
bool NodeDeviceLink::act(const QString &chunk, const QString &what)
{
    if (!get_device_client().is_connected())
        return false;
    m_action_worker.start([this, chunk, what] {
        // Actions dequeued after the link began closing are skipped.
        if (m_closing.load())
            return;
        const DeviceResponse response = get_device_client().spawn_script(chunk);
        const bool success = response.success;
        // With no description, the chunk itself is shown to the user.
        const QString shown = what.isEmpty() ? chunk : what;
        const QString text = success ? shown
                                     : QStringLiteral("%1 失败: %2")
                                           .arg(shown, display_text(response.error, 200));
        QMetaObject::invokeMethod(
            this,
            [this, chunk, success, text] {
                // action_done carries the chunk that was sent, not the description.
                Q_EMIT action_done(chunk, success);
                Q_EMIT action_reported(text, success);
            },
            Qt::QueuedConnection);
    });
    return true;
}

QString NodeDeviceLink::name_in(const QVariant &reply)
{
    const QVariantMap top = reply.toMap();
    // The top-level map is searched first and then its "data" map; in each, "name" is tried before
    // "devname". For {"name":" ","data":{"devname":"X"}} the blank name is passed over and "X" is
    // returned.
    for (const QVariantMap &object : {top, top.value(QStringLiteral("data")).toMap()}) {
        for (const char *key : {"name", "devname"}) {
            const QVariant value = object.value(QLatin1String(key));
            // Only string values count; a number or a blank string is passed over.
            if (value.typeId() == QMetaType::QString && !value.toString().trimmed().isEmpty())
                return value.toString().trimmed();
        }
    }
    return QString();
}

bool NodeDeviceLink::look_up_name()
{
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    if (!client.is_connected() || !device)
        return false;
    // The ip and port of the time of the call travel with the answer, so device_named names the
    // device that was asked about.
    m_info_worker.start([this, ip = device->ip, port = device->port] {
        if (m_closing.load())
            return;
        const DeviceResponse reply = get_device_client().get_device_info();
        // A failed reply still emits device_named, with an empty name.
        const QString name = reply.success ? name_in(reply.data) : QString();
        QMetaObject::invokeMethod(
            this, [this, ip, port, name] { Q_EMIT device_named(ip, port, name); },
            Qt::QueuedConnection);
    });
    return true;
}
