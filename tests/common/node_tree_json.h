#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

// Node trees shaped like the device's dump, for tests and benchmarks.
namespace node_tree_json {

inline QJsonObject node(const QString &text, const QString &type, const QRect &bounds,
                        const QJsonArray &children = {}, bool clickable = false)
{
    return {{QStringLiteral("text"), text},
            {QStringLiteral("desc"), QString()},
            {QStringLiteral("id"), QString()},
            {QStringLiteral("type"), type},
            {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("x"), bounds.x()},
                                                   {QStringLiteral("y"), bounds.y()},
                                                   {QStringLiteral("width"), bounds.width()},
                                                   {QStringLiteral("height"), bounds.height()}}},
            {QStringLiteral("clickable"), clickable},
            {QStringLiteral("scrollable"), false},
            {QStringLiteral("children"), children}};
}

// A screen of `count` nodes, `fanout` children to a node (a complete tree in breadth-first
// order); each node's children split its rectangle into strips, across and down by turns.
inline QByteArray screen(int count, int fanout = 8, QSize size = QSize(1080, 2340))
{
    QList<QRect> rects(count);
    QList<int> depth(count);
    rects[0] = QRect(QPoint(0, 0), size);
    for (int i = 1; i < count; ++i) {
        const int parent = (i - 1) / fanout, k = (i - 1) % fanout;
        const QRect p = rects.at(parent);
        depth[i] = depth.at(parent) + 1;
        rects[i] = depth.at(i) % 2
                       ? QRect(p.x(), p.y() + p.height() * k / fanout, p.width(),
                               std::max(1, p.height() / fanout))
                       : QRect(p.x() + p.width() * k / fanout, p.y(),
                               std::max(1, p.width() / fanout), p.height());
    }
    QList<QJsonObject> objects(count);
    for (int i = count - 1; i >= 0; --i) {
        QJsonArray children;
        for (int c = i * fanout + 1; c <= i * fanout + fanout && c < count; ++c)
            children.append(objects.at(c));
        const bool leaf = children.isEmpty();
        objects[i] = node(leaf ? QStringLiteral("Item %1").arg(i) : QString(),
                          leaf ? QStringLiteral("android.widget.Button")
                               : QStringLiteral("android.widget.LinearLayout"),
                          rects.at(i), children, leaf);
        // Children are copied into their parent; the rest is not needed again.
        for (int c = i * fanout + 1; c <= i * fanout + fanout && c < count; ++c)
            objects[c] = QJsonObject();
    }
    return QJsonDocument(objects.at(0)).toJson(QJsonDocument::Compact);
}

} // namespace node_tree_json
