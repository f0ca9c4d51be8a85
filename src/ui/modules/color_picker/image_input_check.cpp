#include "ui/modules/color_picker/image_input_check.h"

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
        return QStringLiteral("empty data");
    if (bytes.size() > MAX_FILE_BYTES)
        return QStringLiteral("data too large");
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read data");
    QImageReader reader(&buffer);
    if (!reader.canRead())
        return QStringLiteral("not an image");
    const QSize size = reader.size();
    // A format that cannot tell its size early is left to the decoder's allocation cap.
    if (!size.isValid() && !reader.supportsOption(QImageIOHandler::Size))
        return {};
    if (!size.isValid() || size.isEmpty())
        return QStringLiteral("image header gives no size");
    if (size.width() > MAX_SIDE || size.height() > MAX_SIDE ||
        qint64(size.width()) * size.height() > MAX_PIXELS)
        return QStringLiteral("image of %1 x %2 is too large").arg(size.width()).arg(size.height());
    const QByteArray format = reader.format().toLower();
    if ((format == "jpeg" || format == "jpg") && !jpeg_complete(bytes))
        return QStringLiteral("truncated JPEG data");
    return {};
}

QString read_file(const QString &path, QByteArray &bytes)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.isFile())
        return QStringLiteral("not a file");
    if (info.size() > MAX_FILE_BYTES)
        return QStringLiteral("file too large");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    // Never more than the limit, even when the file grew since it was measured.
    bytes = file.read(MAX_FILE_BYTES + 1);
    return check_bytes(bytes);
}

} // namespace image_input_check
