#include "core/node_tree/node_tree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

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

int coordinate(const QJsonObject &bounds, QLatin1String key)
{
    const QJsonValue value = bounds.value(key);
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    const double limit = NodeInfo::MAX_COORDINATE;
    return int(std::clamp(number, -limit, limit));
}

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
    QHash<QString, int> by_path;
    if (!root.isEmpty()) {
        // Depth first with a stack of its own; children go on in reverse so they come off in order.
        QList<Pending> stack{{root, -1, 0}};
        while (!stack.isEmpty()) {
            if (nodes.size() >= MAX_NODES) {
                *error = QStringLiteral("节点超过 %1 个").arg(MAX_NODES);
                return false;
            }
            const Pending pending = stack.takeLast();
            NodeInfo node = node_from(pending.object);
            node.parent = pending.parent;
            if (pending.parent < 0) {
                node.path = QStringLiteral("0");
            } else {
                const NodeInfo &parent = nodes.at(pending.parent);
                node.path = parent.path + QLatin1Char('/') + QString::number(pending.position);
                node.depth = parent.depth + 1;
            }
            const int index = int(nodes.size());
            by_path.insert(node.path, index);
            nodes.append(std::move(node));

            // An empty list may come as an empty object; entries that are not objects are no
            // nodes and take no position.
            const QJsonArray children = pending.object.value(QLatin1String("children")).toArray();
            QList<QJsonObject> objects;
            objects.reserve(children.size());
            for (const QJsonValue &child : children) {
                if (child.isObject())
                    objects.append(child.toObject());
            }
            for (qsizetype i = objects.size() - 1; i >= 0; --i)
                stack.append({objects.at(i), index, int(i)});
        }
    }
    tree->m_nodes = std::move(nodes);
    tree->m_by_path = std::move(by_path);
    return true;
}
