#pragma once

#include <QList>
#include <QString>

#include <optional>

class NodeTree;

// A chain of the device's node API that finds one node: node.app() narrowed by the node's text,
// id, description or type (each matched whole), and, where those are not enough, the position
// among the matches (":index(n)", from 1, in pre-order).
struct NodeSelector
{
    enum class Field
    {
        Text,
        Id,
        Desc,
        Type
    };
    struct Criterion
    {
        Field field;
        QString value;
        bool operator==(const Criterion &) const = default;
    };

    QList<Criterion> criteria;
    // 0: the criteria alone must match exactly one node.
    int index = 0;

    bool operator==(const NodeSelector &) const = default;
};

namespace node_selector {

// The Lua expression, every text as an escaped literal.
QString to_lua(const NodeSelector &selector);

// The nodes the criteria match, in pre-order; the index is not applied.
QList<int> matches(const NodeTree &tree, const NodeSelector &selector);
// The node the selector finds: the index-th match, or with no index the only one; -1 when it
// finds none or, without an index, several.
int target(const NodeTree &tree, const NodeSelector &selector);

// Reads a selector expression back by running it through the Lua compiler against a stand-in of
// the node API; no value when it is anything but node.app() and a chain of those calls.
std::optional<NodeSelector> read_lua(const QString &code);

// The shortest selector for a node: one criterion, then two (text before id before description
// before type), then the type with the node's index among its type. Offered only once its Lua
// text, read back, finds this node in the tree; an empty text otherwise.
QString for_node(const NodeTree &tree, int index);

} // namespace node_selector
