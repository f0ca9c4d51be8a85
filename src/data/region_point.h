#pragma once

#include <utility>

// One corner (A, S, X or C) of a region as handed to code formats.
class RegionPoint
{
public:
    int x = 0;
    int y = 0;

    RegionPoint() = default;
    RegionPoint(int x, int y) : x(x), y(y) {}

    std::pair<int, int> as_tuple() const { return {x, y}; }

    bool operator==(const RegionPoint &other) const { return x == other.x && y == other.y; }
    bool operator!=(const RegionPoint &other) const { return !(*this == other); }
};
