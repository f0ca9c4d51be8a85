/*
 * Width, height and Qt rectangles for a two-corner rectangle whose corners may be in either order;
 * an invalid rectangle (any negative coordinate) measures 0 and converts to an empty QRect.
 */
#include "data/region_rect.h"

#include <algorithm>
#include <cstdlib>

int RegionRect::width() const
{
    // The absolute difference makes corner order irrelevant: left 10, right 4 gives width 6.
    return is_valid() ? std::abs(right - left) : 0;
}

int RegionRect::height() const
{
    return is_valid() ? std::abs(bottom - top) : 0;
}

RegionRect RegionRect::normalized() const
{
    if (!is_valid()) {
        return RegionRect();
    }
    return RegionRect(std::min(left, right), std::min(top, bottom), std::max(left, right),
                      std::max(top, bottom));
}

QRect RegionRect::to_qrect() const
{
    if (!is_valid()) {
        return QRect();
    }
    // The origin comes from the normalized corners, the size from the order-free width and height.
    const RegionRect n = normalized();
    return QRect(n.left, n.top, width(), height());
}
