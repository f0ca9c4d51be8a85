/*
 * Reads single pixels and searches a rectangle for the first colour within an RGB tolerance.
 * find_color builds a ChannelRange once and uses its block test to skip 64-pixel runs with no hit.
 * Only a run that has a hit is rescanned pixel by pixel.
 */
#include "core/image_ops/image_pixels.h"

#include "core/image_ops/channel_range.h"
#include "core/image_ops/rgb_view.h"

#include <QColor>

#include <algorithm>

namespace image_ops {

int get_pixel_color(const QImage &image, int x, int y)
{
    if (image.isNull() || x < 0 || y < 0 || x >= image.width() || y >= image.height()) {
        return 0;
    }
    // pixelColor works for any pixel format; the mask drops alpha from the 0xAARRGGBB value.
    return static_cast<int>(image.pixelColor(x, y).rgb() & 0xFFFFFFu);
}

std::optional<std::pair<int, int>> find_color(const QImage &image, int color, int left, int top,
                                              int right, int bottom, const RgbTolerance &tolerance)
{
    const QImage view = rgb_view(image);
    if (view.isNull()) {
        return std::nullopt;
    }
    const ChannelRange range(color, tolerance);
    if (range.empty()) {
        return std::nullopt;
    }
    // A right edge beyond the width is clamped; with left or top past the end the loops do nothing
    // and nullopt is returned.
    const int x_end = std::min(right < 0 ? view.width() : right, view.width());
    const int y_end = std::min(bottom < 0 ? view.height() : bottom, view.height());
    const int x_begin = std::max(0, left);
    constexpr int BLOCK = ChannelRange::BLOCK;
    for (int y = std::max(0, top); y < y_end; ++y) {
        const auto *row = reinterpret_cast<const quint32 *>(view.constScanLine(y));
        int x = x_begin;
        // Whole blocks are tested without a branch per pixel; only a block with a hit is rescanned.
        for (; x + BLOCK <= x_end; x += BLOCK) {
            if (!range.any_in_block(row + x)) {
                continue;
            }
            for (int i = 0; i < BLOCK; ++i) {
                if (range.match(row[x + i])) {
                    return std::make_pair(x + i, y);
                }
            }
        }
        // The tail takes what whole blocks leave: for width 150 from left 0, blocks cover 0..127
        // and this loop 128..149.
        for (; x < x_end; ++x) {
            if (range.match(row[x])) {
                return std::make_pair(x, y);
            }
        }
    }
    return std::nullopt;
}

} // namespace image_ops
