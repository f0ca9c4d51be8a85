#pragma once

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QtGlobal>

#include <cmath>

// Test images whose pixels all differ from their neighbours, so a colour names its pixel.
namespace panel_test_util {

inline int code_of(int x, int y)
{
    const quint32 h = static_cast<quint32>(x) * 2654435761u ^ static_cast<quint32>(y) * 2246822519u;
    return static_cast<int>((h ^ (h >> 13)) & 0xFFFFFFu);
}

inline QImage coded_image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            line[x] = 0xFF000000u | static_cast<quint32>(code_of(x, y));
        }
    }
    return img;
}

// The integer widget point whose device pixels lie inside the image pixel drawn round
// `centre` (pointer positions are whole logical pixels).
inline QPoint pointer_at(const QPointF &centre)
{
    return {static_cast<int>(std::floor(centre.x())), static_cast<int>(std::floor(centre.y()))};
}

} // namespace panel_test_util
