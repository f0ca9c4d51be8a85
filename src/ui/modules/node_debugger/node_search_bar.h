#pragma once

#include "core/node_tree/node_filter.h"

#include <QList>
#include <QWidget>

#include <vector>

class NodeTreeItem;
class QLabel;
class QLineEdit;
class QTreeWidget;

// The search above the node tree: what is typed filters the tree to the nodes whose text,
// description, id or type holds it (with the nodes above them, unfolded), the count of matches
// shows beside it, and Return / Shift+Return walk the matches. Ctrl+F in the tree comes here;
// Escape clears the search and gives the tree back its folds.
class NodeSearchBar : public QWidget
{
    Q_OBJECT

public:
    NodeSearchBar(QTreeWidget *tree, QWidget *parent = nullptr);

    // A new tree and its items (by node index); the query is kept and run on it.
    void set_tree(const NodeTree &tree, const QList<NodeTreeItem *> &items);

    QLineEdit *field() const { return m_field; }
    QLabel *count_label() const { return m_count; }
    const QList<int> &matches() const { return m_filter.matches(); }

    // The next (or previous) match after the one last walked to, round the end.
    void step(bool forward);

Q_SIGNALS:
    // A match was walked to: the node's index.
    void match_chosen(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const QString &query);
    void apply_to_items();
    void update_count();

    QTreeWidget *m_tree;
    QLineEdit *m_field;
    QLabel *m_count;
    NodeFilter m_filter;
    NodeTree m_nodes;
    QList<NodeTreeItem *> m_items;
    // What each item shows now, so a key changes only the items whose state changes.
    std::vector<bool> m_hidden;
    // The folds the user had before the search began; they come back when it is cleared.
    QList<NodeTreeItem *> m_expanded_before;
    bool m_searching = false;
    // The position in the matches last walked to; -1 before the first step.
    int m_position = -1;
};
