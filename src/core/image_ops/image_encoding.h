#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace image_ops {

// PNG file bytes in the image's own pixel layout; empty for a null image.
QByteArray image_to_png_bytes(const QImage &image);
// JPEG file bytes of the image as 8-bit RGB (alpha dropped, not blended); quality is clamped
// to 1..100. Empty for a null image.
QByteArray image_to_jpeg_bytes(const QImage &image, int quality = 85);

// Two digits per byte, most significant first, no separators.
QString bytes_to_hex(const QByteArray &bytes, bool upper_case = true);

// Crop (right and bottom exclusive), encode, then upper-case hex; empty text when nothing is left.
QString get_rect_png_hex(const QImage &image, int left, int top, int right, int bottom);
QString get_rect_jpeg_hex(const QImage &image, int left, int top, int right, int bottom,
                          int quality = 85);

} // namespace image_ops
