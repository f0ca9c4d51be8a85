#pragma once

#include "data/pos_list.h"

#include <QList>

#include <initializer_list>
#include <tuple>

// Small builders for the point lists the format tests feed in.
namespace format_fixtures {

struct Corners
{
    RegionPoint a;
    RegionPoint s;
    RegionPoint x;
    RegionPoint c;
};

inline PosList points(std::initializer_list<std::tuple<int, int, int>> entries,
                      Corners corners = {})
{
    PosList list;
    for (const auto &[x, y, rgb] : entries)
        list.append(PosColor::from_xy_rgb(x, y, rgb));
    list.a = corners.a;
    list.s = corners.s;
    list.x = corners.x;
    list.c = corners.c;
    return list;
}

// The two points most examples use: (100, 200) red and (90, 250) green.
inline PosList two_points(Corners corners = {})
{
    return points({{100, 200, 0xFF0000}, {90, 250, 0x00FF00}}, corners);
}

} // namespace format_fixtures
