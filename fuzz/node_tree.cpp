// The node tree file the device writes, as the node debugger reads it: parsing, paths, centres,
// areas and the hit test.
#include "core/node_tree/node_tree.h"
#include "core/node_tree/node_hit_index.h"
#include "core/node_tree/node_info.h"
#include "fuzz_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NodeTree tree;
    QString error;
    // A rejected file must come with an error text.
    if (!NodeTree::parse(fuzz_support::bytes(data, size), &tree, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    qint64 checked = 0;
    for (const NodeInfo &node : tree.nodes()) {
        checked += node.centre_x() + node.centre_y();
        // A negative area is allowed only when width or height is negative.
        if (node.area() < 0 && node.width >= 0 && node.height >= 0)
            std::abort();
        // Each node's path must be found by index_of.
        if (tree.index_of(node.path) < 0)
            std::abort();
        // checked, fed by the centre sums too, stops the loop once past 2000.
        if (++checked > 2000)
            break;
    }
    const NodeHitIndex index(tree.nodes());
    for (const QPointF point : {QPointF(0, 0), QPointF(540, 1170), QPointF(-1e9, 1e9)}) {
        // A hit must be below the tree's size, however far off the point.
        const int hit = index.hit(point);
        if (hit >= tree.size())
            std::abort();
    }
    (void)tree.index_of(QStringLiteral("0/1/2"));
    return 0;
}
