#include "core/image_ops/rgb_view.h"

namespace image_ops {

QImage rgb_view(const QImage &image)
{
    if (image.isNull()) {
        return QImage();
    }
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
        return image;
    default:
        break;
    }
    // Converting to RGB32 would blend alpha against black; ARGB32 keeps the colour as stored.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

} // namespace image_ops
