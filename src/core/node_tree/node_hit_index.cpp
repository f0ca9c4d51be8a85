/*
 * Builds the hit index by copying every node with positive width and height into a flat box list,
 * keeping its list index. It answers a point query by scanning all boxes for the smallest one that
 * contains the point.
 */
#include "core/node_tree/node_hit_index.h"

#include "core/node_tree/node_info.h"

NodeHitIndex::NodeHitIndex(const QList<NodeInfo> &nodes)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const NodeInfo &node = nodes.at(i);
        // Negative sizes hold no point and have no area that could win.
        if (!node.has_bounds || node.width <= 0 || node.height <= 0)
            continue;
        // The box runs from x to x + width, and hit() tests it inclusively, so a point on the
        // right or bottom edge still counts.
        m_boxes.push_back({double(node.x), double(node.y), double(node.x) + node.width,
                           double(node.y) + node.height, node.area(), i});
    }
}

int NodeHitIndex::hit(QPointF point) const
{
    const double px = point.x(), py = point.y();
    int best = -1;
    qint64 best_area = 0;
    for (const Box &box : m_boxes) {
        if (px < box.left || px > box.right || py < box.top || py > box.bottom)
            continue;
        // A strict < keeps the first box found on a tie, and boxes are kept in list order.
        if (best < 0 || box.area < best_area) {
            best = box.index;
            best_area = box.area;
        }
    }
    return best;
}
