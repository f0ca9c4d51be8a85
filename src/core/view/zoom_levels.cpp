/*
 * Clamps and steps zoom scales against the fixed SCALE_LEVELS list and normalizes rotations;
 * step_in and step_out both start from first_at_or_above.
 */
#include "core/view/zoom_levels.h"

#include <algorithm>
#include <cmath>

namespace zoom_levels {

double clamp_scale(double scale)
{
    // std::clamp would pass a NaN through, since every comparison with NaN is false.
    if (std::isnan(scale)) {
        return 1.0;
    }
    return std::clamp(scale, MIN_SCALE, MAX_SCALE);
}

namespace {

// Index of the first level at or above `scale`, or the last index when none is.
std::size_t first_at_or_above(double scale)
{
    for (std::size_t i = 0; i < SCALE_LEVELS.size(); ++i) {
        if (SCALE_LEVELS[i] >= scale) {
            return i;
        }
    }
    return SCALE_LEVELS.size() - 1;
}

} // namespace

double step_in(double scale)
{
    // For 1.2, the first level at or above it is 1.5 (index 5), so step_in gives 2.0 and step_out
    // gives 1.0.
    const std::size_t i = first_at_or_above(scale);
    if (i + 1 < SCALE_LEVELS.size()) {
        return SCALE_LEVELS[i + 1];
    }
    return SCALE_LEVELS.back();
}

double step_out(double scale)
{
    const std::size_t i = first_at_or_above(scale);
    if (i > 0) {
        return SCALE_LEVELS[i - 1];
    }
    return SCALE_LEVELS.front();
}

double fit_scale(const QSizeF &widget, const QSize &image)
{
    if (image.width() <= 0 || image.height() <= 0 || widget.width() <= 0 || widget.height() <= 0) {
        return 1.0;
    }
    return std::min(widget.width() / image.width(), widget.height() / image.height()) * 0.95;
}

int normalized_rotation(int degrees)
{
    // -90 gives (-90 + 360) % 360 = 270; 135 gives 135 - 45 = 90.
    const int turned = ((degrees % 360) + 360) % 360;
    return turned - turned % 90;
}

} // namespace zoom_levels
