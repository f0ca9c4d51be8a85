// The simulator's --tree file, and what its node API works out from it.
#include "fuzz_support.h"
#include "node_tree.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NodeTree tree;
    QString error;
    if (!NodeTree::from_json(fuzz_support::bytes(data, size), &tree, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    const QList<int> order = tree.subtree(0);
    if (order.size() != tree.nodes().size())
        std::abort();
    qint64 sum = 0;
    for (const NodeTree::Node &node : tree.nodes()) {
        // What the node API reports and taps: the bounds and their centre.
        sum += node.bounds.x() + node.bounds.width() / 2;
        sum += node.bounds.y() + node.bounds.height() / 2;
    }
    (void)sum;
    return 0;
}
