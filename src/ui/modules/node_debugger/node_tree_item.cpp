/*
 * Each item keeps only a tree pointer and a node index; data looks the node up on every call, so
 * the label, type, path and colour are never stored. Any other column or role falls back to
 * QTreeWidgetItem.
 */
#include "ui/modules/node_debugger/node_tree_item.h"

#include "core/node_tree/node_tree.h"

#include <QBrush>

const QColor NodeTreeItem::CLICKABLE_COLOR(QStringLiteral("#4EC9B0"));

NodeTreeItem::NodeTreeItem(const NodeTree *tree, int index) : m_tree(tree), m_index(index) {}

NodeTreeItem::NodeTreeItem(NodeTreeItem *parent, const NodeTree *tree, int index)
    : QTreeWidgetItem(parent), m_tree(tree), m_index(index)
{
}

QVariant NodeTreeItem::data(int column, int role) const
{
    // The node is read afresh on each call, so the tree must hold index m_index for as long as the
    // item exists.
    const NodeInfo &node = m_tree->at(m_index);
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return node.label();
        if (column == 1)
            return node.short_type();
    } else if (role == Qt::UserRole && column == 0) {
        return node.path;
    } else if (role == Qt::ForegroundRole && column == 0 && node.clickable) {
        return QBrush(CLICKABLE_COLOR);
    }
    return QTreeWidgetItem::data(column, role);
}
