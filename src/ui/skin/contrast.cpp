/*
 * Measures text readability on a background: luminance() weighs linearised channels, ratio()
 * compares two luminances, and readable_background() moves a background away from the text until
 * the ratio is met.
 */
#include "ui/skin/contrast.h"

#include <algorithm>
#include <cmath>

namespace contrast {

namespace {

double channel(double value)
{
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Each side gets 0.05 added, so black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable_background(const QColor &background, const QColor &text, double minimum)
{
    const bool darken = luminance(text) > luminance(background);
    QColor result = background.toRgb();
    // Two hundred steps of one per cent reach black or white from any colour.
    for (int i = 0; i < 200 && ratio(result, text) < minimum; ++i) {
        const auto step = [darken](int c) {
            // Each step moves a channel by one per cent of its distance to the end, at least 1:
            // darkening turns 200 into 198 and 50 into 49.
            return std::clamp(darken ? c - std::max(1, c / 100) : c + std::max(1, (255 - c) / 100),
                              0, 255);
        };
        result.setRgb(step(result.red()), step(result.green()), step(result.blue()));
    }
    return result;
}

} // namespace contrast
