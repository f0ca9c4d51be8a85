#pragma once

#include <QList>
#include <QPointF>

#include <vector>

struct NodeInfo;

// Finds the node under a point of the screen: among the nodes whose bounds hold the point, edges
// included, the one with the smallest area; nodes of no area never win, and of two with the same
// area the earlier in pre-order does. Keeps only the nodes that can win, packed for a fast scan.
class NodeHitIndex
{
public:
    NodeHitIndex() = default;
    explicit NodeHitIndex(const QList<NodeInfo> &nodes);

    // The index of the node in the list it was built from, or -1.
    int hit(QPointF point) const;

private:
    struct Box
    {
        double left;
        double top;
        double right;
        double bottom;
        qint64 area;
        int index;
    };
    std::vector<Box> m_boxes;
};
