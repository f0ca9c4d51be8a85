#pragma once

#include "core/screen_match/color_point.h"
#include "core/screen_match/pixel_grid.h"

#include <optional>

namespace screen_match {

// Whether a one-pixel shift of the screen would break a point: it is fragile when one of its 8
// neighbours (those inside the image) does not match the point's colour under the check's rule.
// For a fragile point, the nearby pixel that a shift disturbs least is offered: within
// SEARCH_RADIUS, among the pixels that match the point's colour, the one whose 8 neighbours all
// match its own colour with the highest lowest similarity (the nearest among equals); none when
// no such pixel is steady.
struct FragileCheck
{
    static constexpr int SEARCH_RADIUS = 3;

    bool fragile = false;
    int weakest = 100;                  // lowest similarity of a neighbour to the point's colour
    std::optional<ColorPoint> steadier; // for a fragile point: a steadier pixel with its colour
};

// No value when the point lies outside the image or does not match where it lies.
std::optional<FragileCheck> check_fragile(const PixelGrid &grid, const ColorPoint &point,
                                          double similarity);

} // namespace screen_match
