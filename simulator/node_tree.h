#pragma once

#include <QList>
#include <QRect>
#include <QString>

// The UI element tree the `node` API works on, read from a JSON file of nodes shaped like the
// node debugger's (text, desc, id, type, bounds {x, y, width, height}, clickable, scrollable,
// children) plus an optional `editable` flag (without it, types ending in "EditText" are
// editable). Held flat: node 0 is the root, children listed by index.
class NodeTree
{
public:
    struct Node
    {
        QString text;
        QString desc;
        QString id;
        QString type;
        bool has_bounds = false;
        QRect bounds;
        bool clickable = false;
        bool scrollable = false;
        bool editable = false;
        QList<int> children;
    };

    static constexpr int MAX_DEPTH = 64;
    static constexpr int MAX_NODES = 100000;
    static constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;

    // A small screen: a scrolling list with buttons, a text field and a label.
    static NodeTree built_in();
    static bool load_file(const QString &path, NodeTree *tree, QString *error);
    static bool from_json(const QByteArray &json, NodeTree *tree, QString *error);

    const QList<Node> &nodes() const { return m_nodes; }
    bool is_empty() const { return m_nodes.isEmpty(); }

    // Every node of the subtree at `root` in pre-order (the root first).
    QList<int> subtree(int root) const;

private:
    QList<Node> m_nodes;
};
