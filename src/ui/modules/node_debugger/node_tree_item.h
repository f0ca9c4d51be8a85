#pragma once

#include <QTreeWidgetItem>

class NodeTree;

// One node of the node debugger's tree. It holds only the node's place in the tree it shows and
// answers the view from the node itself: ten thousand items made this way cost little more than
// the items alone, where texts, path and colour set on each would cost as much again.
class NodeTreeItem : public QTreeWidgetItem
{
public:
    // `tree` must outlive the item.
    NodeTreeItem(const NodeTree *tree, int index);
    NodeTreeItem(NodeTreeItem *parent, const NodeTree *tree, int index);

    int index() const { return m_index; }
    // Column 0 shows the node's label (clickable nodes in their own colour) and keeps its path
    // under Qt::UserRole; column 1 shows the short type.
    QVariant data(int column, int role) const override;

    static const QColor CLICKABLE_COLOR;

private:
    const NodeTree *m_tree;
    int m_index;
};
