#include "core/image_ops/image_input_check.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace image_input_check {

namespace {

// JPEG decoders fill a cut-off scan with grey and report success; a whole stream ends with the
// end-of-image marker, which cannot occur inside entropy-coded data.
bool jpeg_complete(const QByteArray &bytes)
{
    return bytes.lastIndexOf(QByteArrayLiteral("\xFF\xD9")) > 1;
}

} // namespace

void install_allocation_limit()
{
    QImageReader::setAllocationLimit(ALLOCATION_LIMIT_MB);
}

QString check_bytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("数据为空");
    if (bytes.size() > MAX_FILE_BYTES)
        return QStringLiteral("数据过大");
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取数据");
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return QStringLiteral("不是可识别的图像");
    const QSize size = reader.size();
    // A format that cannot tell its size early is left to the decoder's allocation cap.
    if (!size.isValid() && !reader.supportsOption(QImageIOHandler::Size))
        return {};
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("图像头里没有尺寸");
    if (size.width() > MAX_SIDE || size.height() > MAX_SIDE ||
        qint64(size.width()) * size.height() > MAX_PIXELS)
        return QStringLiteral("图像 %1 x %2 过大").arg(size.width()).arg(size.height());
    const QByteArray format = reader.format().toLower();
    if ((format == "jpeg" || format == "jpg") && !jpeg_complete(bytes))
        return QStringLiteral("JPEG 数据不完整");
    return {};
}

QString read_file(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("不是文件或不存在");
    if (info.size() > MAX_FILE_BYTES)
        return QStringLiteral("文件过大");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法打开: ") + file.errorString();
    // Never more than the limit, even when the file grew since it was measured.
    bytes = file.read(MAX_FILE_BYTES + 1);
    return check_bytes(bytes);
}

} // namespace image_input_check
