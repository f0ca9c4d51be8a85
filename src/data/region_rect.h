#pragma once

#include <QMetaType>
#include <QRect>

#include <tuple>

// A rectangle spanned by two corners as written; left may exceed right, top may exceed bottom.
// A fresh one is all 0, a cleared one all -1.
class RegionRect
{
public:
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    RegionRect() = default;
    RegionRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }

    bool is_valid() const { return left >= 0 && top >= 0 && right >= 0 && bottom >= 0; }
    bool is_defined() const { return left >= 0 || top >= 0 || right >= 0 || bottom >= 0; }
    int width() const;
    int height() const;
    // Ordered corners; a fresh (all 0) rectangle when invalid.
    RegionRect normalized() const;
    // Empty when invalid.
    QRect to_qrect() const;
    std::tuple<int, int, int, int> to_tuple() const { return {left, top, right, bottom}; }
    void clear() { left = top = right = bottom = -1; }

    bool operator==(const RegionRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const RegionRect &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(RegionRect)
