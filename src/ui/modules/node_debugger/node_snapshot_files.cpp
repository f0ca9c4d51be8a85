/*
 * A one-thread QThreadPool runs each open and save job in turn, away from the owner's thread. read
 * does a whole open: it reads the bytes, decodes the document, then builds the tree while the
 * screenshot decodes on a separate async task. Results are posted back by queued invokeMethod
 * calls, so opened and saved are emitted on the object's own thread.
 */
#include "ui/modules/node_debugger/node_snapshot_files.h"

#include "core/image_ops/image_input_check.h"

#include <QBuffer>

#include <future>

NodeSnapshotFiles::NodeSnapshotFiles(QObject *parent) : QObject(parent)
{
    m_worker.setObjectName(QStringLiteral("NodeSnapshotFiles"));
    // One thread keeps jobs in the order they were asked for: a save followed by an open of the
    // same file reads it after it is written.
    m_worker.setMaxThreadCount(1);
}

NodeSnapshotFiles::~NodeSnapshotFiles()
{
    // Queued jobs are dropped before waiting, so destruction waits only for the job under way.
    m_worker.clear();
    m_worker.waitForDone();
}

namespace {

// The screenshot, or why it does not decode. The header is checked before anything is decoded,
// so a forged size allocates nothing.
std::pair<QImage, QString> decode_screenshot(const QByteArray &png)
{
    // An empty PNG gives a null image and no error: a snapshot without a screenshot still opens.
    if (png.isEmpty())
        return {};
    const QString refused = image_input_check::check_bytes(png);
    // Decoding happens only when the check found nothing to refuse.
    const QImage image = refused.isEmpty() ? QImage::fromData(png) : QImage();
    if (!image.isNull())
        return {image, QString()};
    return {QImage(), QStringLiteral("截图无法解码") +
                          (refused.isEmpty() ? QString() : QStringLiteral(": ") + refused)};
}

} // namespace

NodeSnapshotFiles::Opened NodeSnapshotFiles::read(const QString &path)
{
    Opened result;
    result.path = path;
    QByteArray bytes;
    node_snapshot::Decoded decoded;
    if (!node_snapshot::read_bytes(path, &bytes, &result.error) ||
        !node_snapshot::decode_document(bytes, &decoded, &result.error))
        return result;
    // The raw file bytes are freed before the tree is built.
    bytes.clear();
    // The screenshot decodes beside the tree's nodes being built.
    std::future<std::pair<QImage, QString>> screenshot =
        std::async(std::launch::async, decode_screenshot, decoded.snapshot.screenshot_png);
    const bool built = node_snapshot::build_tree(&decoded, &result.error);
    // The decode result is awaited even when building failed, and in that case it is discarded.
    const auto [image, refused] = screenshot.get();
    // A tree error takes precedence over a screenshot error.
    if (!built)
        return result;
    if (!refused.isEmpty()) {
        result.error = refused;
        return result;
    }
    result.screenshot = image;
    result.snapshot = std::move(decoded.snapshot);
    result.tree = std::move(decoded.tree);
    return result;
}

void NodeSnapshotFiles::open(const QString &path)
{
    m_worker.start([this, path] {
        const Opened result = read(path);
        QMetaObject::invokeMethod(
            this, [this, result] { Q_EMIT opened(result); }, Qt::QueuedConnection);
    });
}

void NodeSnapshotFiles::save(const QString &path, const NodeSnapshot &snapshot,
                             const QImage &screenshot)
{
    m_worker.start([this, path, snapshot, screenshot] {
        NodeSnapshot complete = snapshot;
        // A PNG already present is written as it is; one is encoded only when it is missing and an
        // image was given.
        if (complete.screenshot_png.isEmpty() && !screenshot.isNull()) {
            QBuffer buffer(&complete.screenshot_png);
            buffer.open(QIODevice::WriteOnly);
            screenshot.save(&buffer, "PNG");
        }
        QString error;
        // A write failure is reported only through `error`, which goes back in the saved signal.
        node_snapshot::write_file(path, complete, &error);
        QMetaObject::invokeMethod(
            this, [this, path, error] { Q_EMIT saved(path, error); }, Qt::QueuedConnection);
    });
}
