#pragma once

#include <QSize>
#include <QSizeF>

#include <array>

// The zoom steps of the image view and the stepping rules between them.
namespace zoom_levels {

inline constexpr std::array<double, 11> SCALE_LEVELS{0.125, 0.25, 0.5, 0.75, 1.0, 1.5,
                                                     2.0,   3.0,  4.0, 6.0,  8.0};
inline constexpr double MIN_SCALE = 0.125;
inline constexpr double MAX_SCALE = 8.0;

// Clamps to MIN_SCALE..MAX_SCALE; a NaN becomes 1.0 so a bad value never poisons the view.
double clamp_scale(double scale);

// The level after the first level at or above `scale` (a scale between two levels skips the
// one just above it); the last level stays.
double step_in(double scale);
// The level before that same first level at or above `scale`; the first level stays.
double step_out(double scale);

// 95 % of the largest scale that shows the whole unrotated image; 1.0 for empty sizes.
double fit_scale(const QSizeF &widget, const QSize &image);

// 0, 90, 180 or 270 for any multiple of 90, negative ones included; other angles round down.
int normalized_rotation(int degrees);

} // namespace zoom_levels
