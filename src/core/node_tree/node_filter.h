#pragma once

#include "core/node_tree/node_tree.h"

#include <QList>
#include <QString>

#include <vector>

// The node debugger's tree search: the nodes whose text, description, id or type holds the
// query, ignoring case, and which nodes the filtered tree shows (the matches and the nodes above
// them). The texts are folded on the first query after a new tree; a query that holds the one
// before it (the next key typed) is tried only on the matches it had.
class NodeFilter
{
public:
    // Forgets the query and takes a new tree (a shared copy; nothing is worked out yet).
    void set_tree(const NodeTree &tree);

    // Runs a query; an empty one (or one of white space only) matches nothing and shows all.
    void apply(const QString &query);

    bool is_active() const { return !m_query.isEmpty(); }
    // The matches in pre-order.
    const QList<int> &matches() const { return m_matches; }
    // Whether the filtered tree shows the node: always without a query.
    bool shows(int index) const { return m_query.isEmpty() || m_shown[size_t(index)]; }

private:
    void fold();

    NodeTree m_tree;
    // text, desc, id and type of each node, case-folded, kept apart by a character no query holds.
    QList<QString> m_folded;
    QString m_query;
    QList<int> m_matches;
    std::vector<bool> m_shown;
};
