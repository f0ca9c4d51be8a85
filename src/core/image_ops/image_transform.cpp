/*
 * Scales, crops, rotates and mirrors images, returning a null image for null input, non-finite
 * parameters or a result over 2^28 pixels. Scaling goes through LanczosResampler on 32-bit pixels.
 * Quarter turns use QImage's own transform, and any other angle goes through a nearest-pixel
 * rotation onto a bounding box.
 */
#include "core/image_ops/image_transform.h"

#include "core/image_ops/lanczos_resampler.h"

#include <QLoggingCategory>
#include <QTransform>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcImageOps, "qrv.image_ops")

namespace image_ops {

namespace {

// Keeps the float buffers of a resample well inside the machine's memory.
constexpr double MAX_PIXELS = double(1 << 28);

// Alpha-free images become RGB32; others keep alpha, premultiplied only when asked.
QImage with_32bit_pixels(const QImage &image, bool premultiplied)
{
    if (!image.hasAlphaChannel()) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    return image.convertToFormat(premultiplied ? QImage::Format_ARGB32_Premultiplied
                                               : QImage::Format_ARGB32);
}

QImage rotate_free(const QImage &image, double degrees)
{
    const QImage src = with_32bit_pixels(image, false);
    const double rad = degrees * M_PI / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    const int w = src.width(), h = src.height();
    // The epsilon keeps rounding noise (100.0000001) from adding a column.
    const double eps = 1e-9;
    // The bounding box of the turned image: 100×50 at 45° gives 70.7 + 35.4 = 106.07 each way, so
    // the output is 107×107.
    const double bw = std::abs(w * cs) + std::abs(h * sn);
    const double bh = std::abs(w * sn) + std::abs(h * cs);
    if (bw * bh > MAX_PIXELS) {
        qCWarning(lcImageOps) << "rotated image too large:" << bw << "x" << bh;
        return QImage();
    }
    const int nw = std::max(1, int(std::ceil(bw - eps)));
    const int nh = std::max(1, int(std::ceil(bh - eps)));
    QImage out(nw, nh, src.format());
    if (out.isNull()) {
        return out;
    }
    // Pixels that map outside the source are transparent when there is alpha, otherwise opaque
    // black.
    const quint32 empty = src.hasAlphaChannel() ? 0u : 0xFF000000u;
    const double ocx = nw / 2.0, ocy = nh / 2.0, icx = w / 2.0, icy = h / 2.0;
    for (int oy = 0; oy < nh; ++oy) {
        auto *dst = reinterpret_cast<quint32 *>(out.scanLine(oy));
        // Coordinates are taken at pixel centres relative to each image's centre, and floor picks
        // the source pixel holding the mapped point.
        const double cy = oy + 0.5 - ocy;
        for (int ox = 0; ox < nw; ++ox) {
            const double cx = ox + 0.5 - ocx;
            // Inverse of a counter-clockwise turn in y-down image coordinates.
            const int sx = int(std::floor(cx * cs - cy * sn + icx));
            const int sy = int(std::floor(cx * sn + cy * cs + icy));
            dst[ox] = (sx >= 0 && sx < w && sy >= 0 && sy < h)
                          ? reinterpret_cast<const quint32 *>(src.constScanLine(sy))[sx]
                          : empty;
        }
    }
    return out;
}

} // namespace

QImage scale_image(const QImage &image, double scale)
{
    if (image.isNull() || !std::isfinite(scale) || scale <= 0) {
        return QImage();
    }
    // Sizes are truncated: 101×50 at 0.5 gives 50×25; a side below 1 returns null.
    const double fw = std::trunc(image.width() * scale);
    const double fh = std::trunc(image.height() * scale);
    if (fw < 1 || fh < 1) {
        return QImage();
    }
    // Both the final size and the new width by the old height must stay within 2^28 pixels.
    if (fw * fh > MAX_PIXELS || fw * image.height() > MAX_PIXELS) {
        qCWarning(lcImageOps) << "scaled image too large:" << fw << "x" << fh;
        return QImage();
    }
    // Images with alpha are resampled premultiplied and converted back to plain ARGB32 afterwards.
    const QImage src = with_32bit_pixels(image, true);
    const QImage out = LanczosResampler::resample(src, int(fw), int(fh));
    return out.format() == QImage::Format_ARGB32_Premultiplied
               ? out.convertToFormat(QImage::Format_ARGB32)
               : out;
}

QImage get_rect_region(const QImage &image, int left, int top, int right, int bottom)
{
    if (image.isNull()) {
        return QImage();
    }
    // Corners may come in either order: left 50 with right 10 becomes columns 10..49; then the box
    // is clipped to the image.
    const int x1 = std::max(0, std::min(left, right));
    const int y1 = std::max(0, std::min(top, bottom));
    const int x2 = std::min(image.width(), std::max(left, right));
    const int y2 = std::min(image.height(), std::max(top, bottom));
    if (x2 <= x1 || y2 <= y1) {
        return QImage();
    }
    return image.copy(x1, y1, x2 - x1, y2 - y1);
}

QImage rotate_image(const QImage &image, double angle)
{
    if (image.isNull() || !std::isfinite(angle)) {
        return QImage();
    }
    // Angles are folded into [0, 360): −90 becomes 270 and 450 becomes 90.
    double a = std::fmod(angle, 360.0);
    if (a < 0) {
        a += 360.0;
    }
    if (a == 0.0) {
        // copy() is a deep copy, so the result never shares pixels with the input.
        return image.copy();
    }
    // Qt turns clockwise for positive angles in y-down coordinates, hence the sign; these three
    // are plain pixel transposes inside QImage.
    if (a == 90.0 || a == 180.0 || a == 270.0) {
        return image.transformed(QTransform().rotate(-a));
    }
    return rotate_free(image, a);
}

QImage flip_image(const QImage &image, bool horizontal)
{
    if (image.isNull()) {
        return QImage();
    }
    // horizontal mirrors left to right, otherwise top to bottom.
    return image.mirrored(horizontal, !horizontal);
}

} // namespace image_ops
