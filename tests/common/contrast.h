#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// Readability of text on a background, as the web's accessibility guidelines measure it.
namespace contrast {

// Relative luminance of an opaque colour, 0 (black) to 1 (white).
inline double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// From 1 (the same) to 21 (black on white); the order of the two does not matter.
inline double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace contrast
