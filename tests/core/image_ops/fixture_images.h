#pragma once

#include <QImage>

#include <initializer_list>
#include <utility>

namespace fixture {

// Every pixel's colour names its position: red = x, green = y, blue = 0x5A.
inline int coord_color(int x, int y)
{
    return ((x & 0xFF) << 16) | ((y & 0xFF) << 8) | 0x5A;
}

inline QImage coord_image(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    if (format == QImage::Format_Indexed8 && w * h <= 256) {
        // Qt's own conversion would quantise; one palette entry per pixel keeps colours exact.
        QImage img(w, h, QImage::Format_Indexed8);
        QList<QRgb> table;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                table.append(0xFF000000u | unsigned(coord_color(x, y)));
            }
        }
        img.setColorTable(table);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                img.setPixel(x, y, uint(y * w + x));
            }
        }
        return img;
    }
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.setPixel(x, y, 0xFF000000u | unsigned(coord_color(x, y)));
        }
    }
    return img.convertToFormat(format);
}

inline QImage filled(int w, int h, int color)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(0xFF000000u | unsigned(color));
    return img;
}

// An image of one colour with a few pixels set to others.
inline QImage with_pixels(int w, int h, int background,
                          std::initializer_list<std::pair<QPoint, int>> pixels)
{
    QImage img = filled(w, h, background);
    for (const auto &[p, c] : pixels) {
        img.setPixel(p, 0xFF000000u | unsigned(c));
    }
    return img;
}

inline int rgb_at(const QImage &img, int x, int y)
{
    return int(img.pixel(x, y) & 0xFFFFFF);
}

} // namespace fixture
