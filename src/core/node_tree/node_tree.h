#pragma once

#include "core/node_tree/node_info.h"

#include <QByteArray>
#include <QList>
#include <QString>

class QJsonObject;

// A device's UI tree as the node debugger holds it: every node in pre-order (parent before its
// children, children in order), each with its path. Built from the JSON the device writes, with
// a loop rather than recursion, so the depth of a tree costs memory, never stack.
class NodeTree
{
public:
    // Larger trees are refused: the device's own dump stops at depth 15, and a screen holds a
    // few thousand elements at most.
    static constexpr int MAX_NODES = 100000;

    NodeTree() = default;

    // Parses the tree file; false and a short reason when it is not a tree. An empty object is
    // a tree without nodes.
    static bool parse(const QByteArray &json, NodeTree *tree, QString *error);
    static bool from_json(const QJsonObject &root, NodeTree *tree, QString *error);

    const QList<NodeInfo> &nodes() const { return m_nodes; }
    int size() const { return int(m_nodes.size()); }
    bool is_empty() const { return m_nodes.isEmpty(); }
    const NodeInfo &at(int index) const { return m_nodes.at(index); }
    // The index of the node with that path, or -1. Walks down the path, skipping whole subtrees.
    int index_of(const QString &path) const;

private:
    QList<NodeInfo> m_nodes;
    // For each node, the index just past its last descendant.
    QList<int> m_subtree_end;
};
