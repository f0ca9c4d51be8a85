/*
 * Encodes images to PNG or JPEG bytes in memory and renders bytes as hex text. The rect helpers
 * crop with get_rect_region first, so an empty crop yields a null image, empty bytes and finally
 * empty text.
 */
#include "core/image_ops/image_encoding.h"

#include "core/image_ops/image_transform.h"
#include "core/image_ops/rgb_view.h"

#include <QBuffer>

#include <algorithm>

namespace image_ops {

namespace {

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save returns empty bytes rather than whatever the buffer holds so far.
    if (!image.save(&buffer, format, quality)) {
        return QByteArray();
    }
    return bytes;
}

} // namespace

QByteArray image_to_png_bytes(const QImage &image)
{
    if (image.isNull()) {
        return QByteArray();
    }
    // -1 asks Qt for its default compression.
    return encode(image, "PNG", -1);
}

QByteArray image_to_jpeg_bytes(const QImage &image, int quality)
{
    QImage rgb = rgb_view(image);
    if (rgb.isNull()) {
        return QByteArray();
    }
    if (rgb.format() == QImage::Format_ARGB32) {
        // Drop alpha in place of letting the encoder blend it.
        rgb = rgb.copy();
        for (int y = 0; y < rgb.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(rgb.scanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                line[x] |= 0xFF000000u;
            }
        }
        // Every alpha byte is now 0xFF, which Format_RGB32 requires, so the bits can be relabelled
        // without a conversion.
        rgb.reinterpretAsFormat(QImage::Format_RGB32);
    }
    // Quality 0 is sent as 1 and 150 as 100.
    return encode(rgb, "JPEG", std::clamp(quality, 1, 100));
}

QString bytes_to_hex(const QByteArray &bytes, bool upper_case)
{
    const QString hex = QString::fromLatin1(bytes.toHex());
    return upper_case ? hex.toUpper() : hex;
}

QString get_rect_png_hex(const QImage &image, int left, int top, int right, int bottom)
{
    return bytes_to_hex(image_to_png_bytes(get_rect_region(image, left, top, right, bottom)));
}

QString get_rect_jpeg_hex(const QImage &image, int left, int top, int right, int bottom,
                          int quality)
{
    return bytes_to_hex(
        image_to_jpeg_bytes(get_rect_region(image, left, top, right, bottom), quality));
}

} // namespace image_ops
