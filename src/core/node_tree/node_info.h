#pragma once

#include <QString>

// One element of a device's UI tree as the node debugger keeps it, with the place the tool gives
// it in the tree: its path ("0" for the root, then the parent's path, "/" and the position among
// the parent's children), its parent's index in the pre-order list and its depth.
struct NodeInfo
{
    QString text;
    QString desc;
    QString id;
    QString type;
    QString path;
    // The rectangle in screen pixels; missing members are 0. Values from the device are held
    // within ±MAX_COORDINATE so sums and products of them cannot overflow.
    bool has_bounds = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool clickable = false;
    bool scrollable = false;
    int parent = -1;
    int depth = 0;

    static constexpr int MAX_COORDINATE = 1 << 28;

    // The part of `type` after its last ".".
    QString short_type() const;
    // What the tree shows for it: the first 18 characters of the text, else of the description,
    // else the short type in brackets.
    QString label() const;
    // Its centre with integer division rounding down; a node without bounds counts as all 0.
    int centre_x() const;
    int centre_y() const;
    // width × height, 0 without bounds; never overflows.
    qint64 area() const;
};
