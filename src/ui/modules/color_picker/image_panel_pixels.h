#pragma once

#include <QImage>
#include <QRgb>

// Pixel access shared by the image panel and the magnifier: both keep their images in a 32-bit
// format, so a pixel is one word of a scan line and never needs a conversion per read.
namespace image_panel_pixels {

// RGB32 and ARGB32 stay as they are (no copy); anything else becomes one of them once.
inline QImage to_readable(const QImage &image)
{
    if (image.isNull() || image.format() == QImage::Format_RGB32 ||
        image.format() == QImage::Format_ARGB32) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

inline bool on_image(const QImage &image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.width() && y < image.height();
}

// Packed 0xRRGGBB with alpha masked off; the caller checks on_image first.
inline int rgb_at(const QImage &image, int x, int y)
{
    const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    return static_cast<int>(line[x] & 0xFFFFFFu);
}

} // namespace image_panel_pixels
