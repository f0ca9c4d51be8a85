/*
 * Builds the flat NodeTree from JSON, either from a fixed sample screen or from a file. from_json
 * parses the document and hands the root object to add_node. add_node appends each node before it
 * recurses into the children, so every node's index is its pre-order position and each parent
 * records its children's indices. Limits on depth, node count and file size turn oversized input
 * into an error, and on any error the tree passed in is left unchanged. subtree reads those
 * indices back out in the same pre-order.
 */
#include "node_tree.h"

#include "core/bounded_number.h"
#include "core/node_tree/node_info.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// The search field's children are given as an empty object rather than an array, and add_node
// reads that as no children.
const char BUILT_IN_TREE[] = R"JSON({
  "text": "", "desc": "", "id": "", "type": "android.widget.FrameLayout",
  "bounds": {"x": 0, "y": 0, "width": 1080, "height": 2340},
  "clickable": false, "scrollable": false,
  "children": [
    {"text": "设置", "desc": "", "id": "com.example:id/title", "type": "android.widget.TextView",
     "bounds": {"x": 40, "y": 80, "width": 400, "height": 100},
     "clickable": false, "scrollable": false, "children": []},
    {"text": "", "desc": "搜索", "id": "com.example:id/search", "type": "android.widget.EditText",
     "bounds": {"x": 40, "y": 220, "width": 1000, "height": 120},
     "clickable": true, "scrollable": false, "editable": true, "children": {}},
    {"text": "", "desc": "", "id": "com.example:id/list", "type": "android.widget.ListView",
     "bounds": {"x": 0, "y": 380, "width": 1080, "height": 1700},
     "clickable": false, "scrollable": true,
     "children": [
       {"text": "确定", "desc": "", "id": "com.example:id/ok", "type": "android.widget.Button",
        "bounds": {"x": 40, "y": 420, "width": 480, "height": 160},
        "clickable": true, "scrollable": false, "children": []},
       {"text": "取消", "desc": "", "id": "com.example:id/cancel", "type": "android.widget.Button",
        "bounds": {"x": 560, "y": 420, "width": 480, "height": 160},
        "clickable": true, "scrollable": false, "children": []},
       {"text": "", "desc": "", "id": "", "type": "android.widget.ImageView",
        "bounds": {"x": 40, "y": 640, "width": 1000, "height": 600},
        "clickable": false, "scrollable": false, "children": []}
     ]}
  ]
})JSON";

// Coordinates are held where sums and products of them cannot overflow, as the program's own
// reader holds them.
int json_coordinate(const QJsonValue &value)
{
    // A value that is not a number, such as a missing value, a string or null, gives 0; numbers
    // pass through bounded_integer with ±MAX_COORDINATE as its bounds.
    if (!value.isDouble())
        return 0;
    return bounded_integer(value.toDouble(), -NodeInfo::MAX_COORDINATE, NodeInfo::MAX_COORDINATE);
}

bool add_node(const QJsonObject &object, int depth, QList<NodeTree::Node> *nodes, QString *error)
{
    // Depth counts from 0 at the root, so a MAX_DEPTH of 64 admits 65 levels.
    if (depth > NodeTree::MAX_DEPTH) {
        *error = QStringLiteral("the tree is nested deeper than %1").arg(NodeTree::MAX_DEPTH);
        return false;
    }
    // The count is checked before this node is appended, so at most MAX_NODES nodes are ever
    // stored.
    if (nodes->size() >= NodeTree::MAX_NODES) {
        *error = QStringLiteral("the tree has more than %1 nodes").arg(NodeTree::MAX_NODES);
        return false;
    }
    NodeTree::Node node;
    node.text = object.value(QStringLiteral("text")).toString();
    node.desc = object.value(QStringLiteral("desc")).toString();
    node.id = object.value(QStringLiteral("id")).toString();
    node.type = object.value(QStringLiteral("type")).toString();
    const QJsonValue bounds = object.value(QStringLiteral("bounds"));
    if (bounds.isObject()) {
        const QJsonObject b = bounds.toObject();
        node.has_bounds = true;
        // QRect takes x, y, width and height in the same order as the JSON; without a bounds
        // object, has_bounds stays false.
        node.bounds = QRect(json_coordinate(b.value(QStringLiteral("x"))),
                            json_coordinate(b.value(QStringLiteral("y"))),
                            json_coordinate(b.value(QStringLiteral("width"))),
                            json_coordinate(b.value(QStringLiteral("height"))));
    }
    node.clickable = object.value(QStringLiteral("clickable")).toBool();
    node.scrollable = object.value(QStringLiteral("scrollable")).toBool();
    const QJsonValue editable = object.value(QStringLiteral("editable"));
    // An explicit boolean wins; otherwise a type such as android.widget.EditText counts as
    // editable.
    node.editable =
        editable.isBool() ? editable.toBool() : node.type.endsWith(QLatin1String("EditText"));
    // The index is taken before the append so that it names this node; all of its descendants get
    // higher indices.
    const int index = int(nodes->size());
    nodes->append(node);
    const QJsonValue children = object.value(QStringLiteral("children"));
    if (!children.isArray())
        return true; // missing, or an empty object standing for no children
    for (const QJsonValue &child : children.toArray()) {
        if (!child.isObject()) {
            *error = QStringLiteral("a child is not a JSON object");
            return false;
        }
        // The child's index is the list size before the recursive call, because add_node appends
        // the child first and then its descendants.
        const int child_index = int(nodes->size());
        if (!add_node(child.toObject(), depth + 1, nodes, error))
            return false;
        (*nodes)[index].children.append(child_index);
    }
    return true;
}

} // namespace

NodeTree NodeTree::built_in()
{
    NodeTree tree;
    QString error;
    // The result of from_json is not checked here; if parsing failed, the returned tree would be
    // empty.
    from_json(QByteArray(BUILT_IN_TREE), &tree, &error);
    return tree;
}

bool NodeTree::load_file(const QString &path, NodeTree *tree, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // MAX_FILE_BYTES is 16 MiB; a larger file is refused before any of it is read.
    if (file.size() > MAX_FILE_BYTES) {
        *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(MAX_FILE_BYTES);
        return false;
    }
    if (!from_json(file.readAll(), tree, error)) {
        *error = QStringLiteral("%1: %2").arg(path, *error);
        return false;
    }
    return true;
}

bool NodeTree::from_json(const QByteArray &json, NodeTree *tree, QString *error)
{
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        *error = parse_error.errorString();
        return false;
    }
    if (!doc.isObject()) {
        *error = QStringLiteral("the tree's root is not a JSON object");
        return false;
    }
    QList<Node> nodes;
    if (!add_node(doc.object(), 0, &nodes, error))
        return false;
    tree->m_nodes = std::move(nodes);
    return true;
}

QList<int> NodeTree::subtree(int root) const
{
    QList<int> out;
    // A root index out of range gives an empty list.
    if (root < 0 || root >= m_nodes.size())
        return out;
    QList<int> stack{root};
    while (!stack.isEmpty()) {
        const int index = stack.takeLast();
        out.append(index);
        const QList<int> &children = m_nodes.at(index).children;
        // Children are pushed in reverse so the first child is popped first; in the built-in tree,
        // subtree(3) gives 3, 4, 5, 6 and subtree(0) gives 0 through 6 in order.
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            stack.append(*it);
    }
    return out;
}
