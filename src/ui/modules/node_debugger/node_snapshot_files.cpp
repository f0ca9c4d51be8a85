#include "ui/modules/node_debugger/node_snapshot_files.h"

#include "ui/modules/color_picker/image_input_check.h"

#include <QBuffer>

NodeSnapshotFiles::NodeSnapshotFiles(QObject *parent) : QObject(parent)
{
    m_worker.setObjectName(QStringLiteral("NodeSnapshotFiles"));
    m_worker.setMaxThreadCount(1);
}

NodeSnapshotFiles::~NodeSnapshotFiles()
{
    m_worker.clear();
    m_worker.waitForDone();
}

NodeSnapshotFiles::Opened NodeSnapshotFiles::read(const QString &path)
{
    Opened result;
    result.path = path;
    node_snapshot::Decoded decoded;
    if (!node_snapshot::read_file(path, &decoded, &result.error))
        return result;
    const QByteArray &png = decoded.snapshot.screenshot_png;
    if (!png.isEmpty()) {
        // The header is checked before anything is decoded, so a forged size allocates nothing.
        const QString refused = image_input_check::check_bytes(png);
        result.screenshot = refused.isEmpty() ? QImage::fromData(png) : QImage();
        if (result.screenshot.isNull()) {
            result.error = QStringLiteral("截图无法解码") +
                           (refused.isEmpty() ? QString() : QStringLiteral(": ") + refused);
            return result;
        }
    }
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
        if (complete.screenshot_png.isEmpty() && !screenshot.isNull()) {
            QBuffer buffer(&complete.screenshot_png);
            buffer.open(QIODevice::WriteOnly);
            screenshot.save(&buffer, "PNG");
        }
        QString error;
        node_snapshot::write_file(path, complete, &error);
        QMetaObject::invokeMethod(
            this, [this, path, error] { Q_EMIT saved(path, error); }, Qt::QueuedConnection);
    });
}
