/*
 * Counts the defined points and turns the A and S corners into a rectangle.
 */
#include "data/pos_list.h"

#include <algorithm>

qsizetype PosList::valid_count() const
{
    return std::count_if(points.cbegin(), points.cend(),
                         [](const PosColor &p) { return !p.isUndef(); });
}

std::tuple<int, int, int, int> PosList::get_region_rect() const
{
    // With a=(50,10) and s=(20,40), the result is (20,10,50,40).
    return {std::min(a.x, s.x), std::min(a.y, s.y), std::max(a.x, s.x), std::max(a.y, s.y)};
}
