/*
 * Builds a NodeTree from the device's JSON. Each object becomes a NodeInfo with its texts, bounds
 * and flags, stored in pre-order with its parent index, depth and a slash path of child positions.
 * from_json walks the objects with a stack of its own, then records for each node the index just
 * past its subtree. index_of follows a path by using those ends to step over whole sibling
 * subtrees, and parse only puts JSON parsing in front of from_json.
 */
#include "core/node_tree/node_tree.h"

#include "core/bounded_number.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString text_member(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (value.isString())
        return value.toString();
    // cjson writes numbers for numeric texts; anything else is no text.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    return QString();
}

// A missing or non-number coordinate is 0; other values are bounded to plus or minus
// MAX_COORDINATE by bounded_integer.
int coordinate(const QJsonObject &bounds, QLatin1String key)
{
    const QJsonValue value = bounds.value(key);
    if (!value.isDouble())
        return 0;
    return bounded_integer(value.toDouble(), -NodeInfo::MAX_COORDINATE, NodeInfo::MAX_COORDINATE);
}

// Members of the wrong kind read as empty or false; bounds count only when they are an object, and
// each missing coordinate in them is 0.
NodeInfo node_from(const QJsonObject &object)
{
    NodeInfo node;
    node.text = text_member(object, QLatin1String("text"));
    node.desc = text_member(object, QLatin1String("desc"));
    node.id = text_member(object, QLatin1String("id"));
    node.type = text_member(object, QLatin1String("type"));
    const QJsonValue bounds = object.value(QLatin1String("bounds"));
    if (bounds.isObject()) {
        const QJsonObject b = bounds.toObject();
        node.has_bounds = true;
        node.x = coordinate(b, QLatin1String("x"));
        node.y = coordinate(b, QLatin1String("y"));
        node.width = coordinate(b, QLatin1String("width"));
        node.height = coordinate(b, QLatin1String("height"));
    }
    // toBool is true only for JSON true, so 1 or "true" read as false.
    node.clickable = object.value(QLatin1String("clickable")).toBool();
    node.scrollable = object.value(QLatin1String("scrollable")).toBool();
    return node;
}

// A node still to be visited: its object, its parent's index and its position there.
struct Pending
{
    QJsonObject object;
    int parent;
    int position;
};

} // namespace

bool NodeTree::parse(const QByteArray &json, NodeTree *tree, QString *error)
{
    QJsonParseError parse_error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse_error);
    // Malformed JSON passes on Qt's own error text.
    if (parse_error.error != QJsonParseError::NoError) {
        *error = parse_error.errorString();
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return false;
    }
    return from_json(document.object(), tree, error);
}

bool NodeTree::from_json(const QJsonObject &root, NodeTree *tree, QString *error)
{
    QList<NodeInfo> nodes;
    // An empty root object gives a tree without nodes, not one node without members.
    if (!root.isEmpty()) {
        // Depth first with a stack of its own; children go on in reverse so they come off in order.
        QList<Pending> stack{{root, -1, 0}};
        while (!stack.isEmpty()) {
            // Checked before each node is built, so at most MAX_NODES nodes are made and one more
            // fails the whole tree.
            if (nodes.size() >= MAX_NODES) {
                *error = QStringLiteral("节点超过 %1 个").arg(MAX_NODES);
                return false;
            }
            const Pending pending = stack.takeLast();
            NodeInfo node = node_from(pending.object);
            node.parent = pending.parent;
            // The root's path is "0"; each child adds /position, so the third object child of the
            // root is 0/2.
            if (pending.parent < 0) {
                node.path = QStringLiteral("0");
            } else {
                const NodeInfo &parent = nodes.at(pending.parent);
                node.path = parent.path + QLatin1Char('/') + QString::number(pending.position);
                node.depth = parent.depth + 1;
            }
            // The node's index is its place in pre-order, and the children pushed below record it
            // as their parent.
            const int index = int(nodes.size());
            nodes.append(std::move(node));

            // An empty list may come as an empty object; entries that are not objects are no
            // nodes and take no position.
            const QJsonArray children = pending.object.value(QLatin1String("children")).toArray();
            int count = 0;
            for (const QJsonValue &child : children)
                count += child.isObject();
            // Positions count object children only: for [{}, 5, {}] the objects get 0 and 1, and
            // pushing from the back puts position 0 on top of the stack, to be taken first.
            int position = count;
            for (qsizetype i = children.size() - 1; i >= 0; --i) {
                const QJsonValue child = children.at(i);
                if (child.isObject())
                    stack.append({child.toObject(), index, --position});
            }
        }
    }
    // Walking backwards finishes each child before its parent, which keeps the largest end among
    // them; a leaf ends at i + 1. For a root with leaves a and b, the ends are 3, 2, 3.
    QList<int> ends(nodes.size());
    for (int i = int(nodes.size()) - 1; i >= 0; --i) {
        ends[i] = std::max(ends.at(i), i + 1);
        if (const int parent = nodes.at(i).parent; parent >= 0)
            ends[parent] = std::max(ends.at(parent), ends.at(i));
    }
    // The output tree is replaced only here, once every check has passed.
    tree->m_nodes = std::move(nodes);
    tree->m_subtree_end = std::move(ends);
    return true;
}

int NodeTree::index_of(const QString &path) const
{
    if (m_nodes.isEmpty() || path.isEmpty())
        return -1;
    // The first part belongs to the root and is not read; the comparison at the end checks it.
    const QList<QStringView> parts = QStringView(path).split(QLatin1Char('/'));
    int index = 0;
    for (qsizetype p = 1; p < parts.size(); ++p) {
        bool ok = false;
        const int position = parts.at(p).toInt(&ok);
        // A part that is not a number, or is negative, names no node.
        if (!ok || position < 0)
            return -1;
        const int end = m_subtree_end.at(index);
        int child = index + 1;
        // Each step jumps from a child to its next sibling at its subtree's end: in a root with
        // leaves a and b, path 0/1 starts at a (index 1), jumps to ends[1] = 2, which is b, and 2
        // < 3 finds it.
        for (int k = 0; k < position && child < end; ++k)
            child = m_subtree_end.at(child);
        // The node has fewer children than the position asks for.
        if (child >= end)
            return -1;
        index = child;
    }
    // "00" reads as 0 too; only the path itself names the node.
    return m_nodes.at(index).path == path ? index : -1;
}
