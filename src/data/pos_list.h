#pragma once

#include "data/pos_color.h"
#include "data/region_point.h"

#include <QList>

#include <tuple>

// What every code format receives: the picked points in register order and the four corners.
class PosList
{
public:
    QList<PosColor> points;
    RegionPoint a;
    RegionPoint s;
    RegionPoint x;
    RegionPoint c;

    PosList() = default;
    explicit PosList(QList<PosColor> pts) : points(std::move(pts)) {}

    qsizetype size() const { return points.size(); }
    bool isEmpty() const { return points.isEmpty(); }
    const PosColor &operator[](qsizetype i) const { return points[i]; }
    PosColor &operator[](qsizetype i) { return points[i]; }
    const PosColor &at(qsizetype i) const { return points.at(i); }

    QList<PosColor>::const_iterator begin() const { return points.cbegin(); }
    QList<PosColor>::const_iterator end() const { return points.cend(); }
    QList<PosColor>::iterator begin() { return points.begin(); }
    QList<PosColor>::iterator end() { return points.end(); }

    void append(const PosColor &p) { points.append(p); }
    // Only the points go; the corners stay as they were.
    void clear() { points.clear(); }

    qsizetype valid_count() const;

    // (left, top, right, bottom) of the A-S corners, each axis ordered on its own.
    std::tuple<int, int, int, int> get_region_rect() const;
};
