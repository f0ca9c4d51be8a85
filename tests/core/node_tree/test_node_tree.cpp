/*
 * Tests NodeTree parsing from JSON, the NodeInfo label and centre helpers, and NodeHitIndex
 * hit-testing, mostly as data-driven tests where each *_data slot lists rows that the slot of the
 * same name fetches and checks. Parsing yields a flat pre-order list of NodeInfo, each carrying a
 * slash-separated path of child indexes, its parent's list index and its depth. Small generators
 * build JSON that sits just inside or just past the node count and nesting limits. Refused input
 * is checked to leave the previously held tree untouched.
 */
#include "common/node_tree_json.h"
#include "common/test_support.h"
#include "core/node_tree/node_hit_index.h"
#include "core/node_tree/node_tree.h"

#include <QtTest>

namespace {

// Parses json into a fresh tree; on failure it only warns and returns the empty tree, so callers
// notice failures through later size or content checks.
NodeTree parsed(const QByteArray &json)
{
    NodeTree tree;
    QString error;
    if (!NodeTree::parse(json, &tree, &error))
        qWarning() << "parse failed:" << error;
    return tree;
}

// Collects every node's path in list order, which is the pre-order the parser produces.
QStringList paths(const NodeTree &tree)
{
    QStringList out;
    for (const NodeInfo &node : tree.nodes())
        out << node.path;
    return out;
}

// A root holding `count` empty children: count + 1 nodes in few bytes.
QByteArray flat(int count)
{
    QByteArray json = "{\"type\":\"root\",\"children\":[";
    for (int i = 0; i < count; ++i)
        json += i ? ",{}" : "{}";
    return json + "]}";
}

// Nests depth objects, each holding the next as its only child, around an innermost {}: depth 2
// gives {"text":"n","children":[{"text":"n","children":[{}]}]}, which is depth + 1 nodes with the
// deepest at depth depth.
QByteArray nested(int depth)
{
    QByteArray json;
    for (int i = 0; i < depth; ++i)
        json += "{\"text\":\"n\",\"children\":[";
    json += "{}";
    for (int i = 0; i < depth; ++i)
        json += "]}";
    return json;
}

// Wraps a bounds value in a one-node tree; the type member keeps the root from being an empty
// object, which the empty-root row shows parses to no nodes.
QByteArray with_bounds(const QByteArray &bounds)
{
    return "{\"type\":\"a.B\",\"bounds\":" + bounds + "}";
}

} // namespace

class TestNodeTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void paths_follow_pre_order()
    {
        // a2's children is an object, not an array, so it adds no nodes and b follows it at 0/1.
        const NodeTree tree = parsed(R"({"text":"r","children":[
            {"text":"a","children":[{"text":"a1"},{"text":"a2","children":{}}]},
            {"text":"b"}]})");
        QCOMPARE(paths(tree), (QStringList{"0", "0/0", "0/0/0", "0/0/1", "0/1"}));
        QStringList texts;
        QList<int> parents, depths;
        for (const NodeInfo &node : tree.nodes()) {
            texts << node.text;
            parents << node.parent;
            depths << node.depth;
        }
        QCOMPARE(texts, (QStringList{"r", "a", "a1", "a2", "b"}));
        // Parent is the pre-order list index of the parent, -1 for the root.
        QCOMPARE(parents, (QList<int>{-1, 0, 1, 1, 0}));
        QCOMPARE(depths, (QList<int>{0, 1, 2, 2, 1}));
        QCOMPARE(tree.index_of(QStringLiteral("0/0/1")), 3);
        // index_of maps a path to its list index and gives -1 for a path no node has.
        QCOMPARE(tree.index_of(QStringLiteral("0/2")), -1);
    }

    void members_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("root_text");
        QTest::newRow("root and two children")
            << QByteArray(R"({"text":"r","children":[{},{"text":"x"}]})")
            << QStringList{"0", "0/0", "0/1"} << QStringLiteral("r");
        // Numbers, null, strings and arrays in children are skipped without using up an index, so
        // {"text":"x"} gets path 0/0 rather than 0/3.
        QTest::newRow("entries that are not objects take no place")
            << QByteArray(R"({"children":[1,null,"s",{"text":"x"},[]]})")
            << QStringList{"0", "0/0"} << QString();
        QTest::newRow("children as an object") << QByteArray(R"({"children":{"a":{}}})")
                                               << QStringList{"0"} << QString();
        // A numeric text becomes its decimal form; text of any other non-string kind, as in the
        // next row, is left empty.
        QTest::newRow("numeric text") << QByteArray(R"({"text":12.5})") << QStringList{"0"}
                                      << QStringLiteral("12.5");
        QTest::newRow("text of another kind") << QByteArray(R"({"text":{"a":1},"type":true})")
                                              << QStringList{"0"} << QString();
        // An empty object as the root yields no nodes at all, although empty objects as children,
        // as in flat(), each count as one.
        QTest::newRow("empty root") << QByteArray("{}") << QStringList{} << QString();
    }

    void members()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, paths);
        QFETCH(QString, root_text);
        NodeTree tree;
        QString error;
        QVERIFY2(NodeTree::parse(json, &tree, &error), qPrintable(error));
        QCOMPARE(::paths(tree), paths);
        // The root text is checked only when there is a root, since the empty-root row has none.
        if (!tree.is_empty())
            QCOMPARE(tree.at(0).text, root_text);
    }

    void bounds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("has_bounds");
        QTest::addColumn<QRect>("rect");
        constexpr int M = NodeInfo::MAX_COORDINATE;
        QTest::newRow("plain") << with_bounds(R"({"x":1,"y":2,"width":3,"height":4})") << true
                               << QRect(1, 2, 3, 4);
        QTest::newRow("negative") << with_bounds(R"({"x":-10,"y":-20,"width":-3,"height":4})")
                                  << true << QRect(-10, -20, -3, 4);
        // Values past the limit clamp by sign: x 1e300 becomes M, y -1e300 becomes -M and width
        // 4e9 becomes M.
        QTest::newRow("huge") << with_bounds(R"({"x":1e300,"y":-1e300,"width":4e9,"height":2})")
                              << true << QRect(M, -M, M, 2);
        // Fractions are cut toward zero, so 1.9 gives 1 and -1.9 gives -1, not -2.
        QTest::newRow("fractions are cut") << with_bounds(R"({"x":1.9,"y":-1.9,"width":3,"height":4})")
                                           << true << QRect(1, -1, 3, 4);
        QTest::newRow("missing members are 0") << with_bounds(R"({"x":5})") << true
                                               << QRect(5, 0, 0, 0);
        // A bounds object alone sets has_bounds; missing or non-numeric members only fall back to
        // 0.
        QTest::newRow("members of another kind")
            << with_bounds(R"({"x":"5","y":null,"width":[1],"height":true})") << true
            << QRect(0, 0, 0, 0);
        QTest::newRow("no bounds") << QByteArray(R"({"type":"a.B"})") << false << QRect();
        // bounds must be an object; an array of four numbers counts as no bounds.
        QTest::newRow("bounds not an object") << with_bounds("[1,2,3,4]") << false << QRect();
    }

    void bounds()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, has_bounds);
        QFETCH(QRect, rect);
        const NodeTree tree = parsed(json);
        QCOMPARE(tree.size(), 1);
        const NodeInfo &node = tree.at(0);
        QCOMPARE(node.has_bounds, has_bounds);
        if (has_bounds)
            QCOMPARE(QRect(node.x, node.y, node.width, node.height), rect);
    }

    void bad_input_is_refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("not JSON") << QByteArray("{hello}") << QString();
        QTest::newRow("truncated") << QByteArray(R"({"text":"a","children":[{"text":"b")")
                                   << QString();
        QTest::newRow("an array") << QByteArray("[{}]") << QStringLiteral("not a JSON object");
        // Nesting beyond what the JSON reader accepts is refused with some message, so only its
        // presence is checked.
        QTest::newRow("10,000 levels deep") << nested(10000) << QString();
        QTest::newRow("200,000 nodes") << flat(199999) << QStringLiteral("节点超过 100000 个");
        // flat(MAX_NODES) is the root plus MAX_NODES children, one node over the limit.
        QTest::newRow("one node too many") << flat(NodeTree::MAX_NODES)
                                           << QStringLiteral("节点超过 100000 个");
    }

    void bad_input_is_refused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        // Start from a one-node tree so a refused parse can be seen to keep it.
        NodeTree tree = parsed(R"({"text":"kept"})");
        QString why;
        QVERIFY(!NodeTree::parse(json, &tree, &why));
        QVERIFY(!why.isEmpty());
        // An empty expected error accepts any non-empty message.
        if (!error.isEmpty())
            QCOMPARE(why, error);
        // A refused tree leaves the one held before.
        QCOMPARE(tree.size(), 1);
        QCOMPARE(tree.at(0).text, QStringLiteral("kept"));
    }

    void large_and_deep_trees_within_the_limits()
    {
        // MAX_NODES - 1 children plus the root reach the limit exactly and are accepted.
        QCOMPARE(parsed(flat(NodeTree::MAX_NODES - 1)).size(), NodeTree::MAX_NODES);
        // As deep as the JSON reader goes; the walk itself holds no stack frames per level.
        const NodeTree deep = parsed(nested(500));
        QCOMPARE(deep.size(), 501);
        QCOMPARE(deep.at(500).depth, 500);
        // Each level adds one slash to the path, so depth 500 gives 500 slashes.
        QCOMPARE(deep.at(500).path.count(QLatin1Char('/')), 500);
        QCOMPARE(parsed(node_tree_json::screen(10000)).size(), 10000);
    }

    void labels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("desc");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("short_type");
        QTest::newRow("text") << "确定" << "d" << "android.widget.Button" << "确定" << "Button";
        // Text longer than 18 characters is cut to its first 18.
        QTest::newRow("long text is cut at 18")
            << "abcdefghijklmnopqrstuvwxyz" << "" << "T" << "abcdefghijklmnopqr" << "T";
        QTest::newRow("description without text") << "" << "搜索" << "a.EditText" << "搜索"
                                                  << "EditText";
        // With neither text nor description the label is the short type in brackets; the short
        // type is what follows the last dot.
        QTest::newRow("neither: the short type") << "" << "" << "android.widget.Button"
                                                 << "[Button]" << "Button";
        QTest::newRow("no type") << "" << "" << "" << "[]" << "";
        // A trailing dot leaves an empty short type, so the label is [] just as with no type.
        QTest::newRow("trailing dot") << "" << "" << "a.b." << "[]" << "";
    }

    void labels()
    {
        QFETCH(QString, text);
        QFETCH(QString, desc);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QFETCH(QString, short_type);
        NodeInfo node;
        node.text = text;
        node.desc = desc;
        node.type = type;
        QCOMPARE(node.label(), label);
        QCOMPARE(node.short_type(), short_type);
    }

    void centre_data()
    {
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QPoint>("centre");
        // The centre is start plus half the size, rounded down: 10 + 2.5 = 12.5 gives 12 and 20 +
        // 3.5 = 23.5 gives 23.
        QTest::newRow("x 10, width 5") << QRect(10, 20, 5, 7) << QPoint(12, 23);
        // Rounding goes toward negative infinity, not toward zero: -10 + 2.5 = -7.5 gives -8.
        QTest::newRow("left of the screen rounds down") << QRect(-10, 0, 5, 3) << QPoint(-8, 1);
        // Negative sizes pull the centre back: 10 - 2.5 = 7.5 gives 7 and 10 - 0.5 = 9.5 gives 9.
        QTest::newRow("negative size rounds down") << QRect(10, 10, -5, -1) << QPoint(7, 9);
        // The largest x plus half the largest width is compared with MAX_COORDINATE / 2 * 3, so
        // the sum is checked not to wrap.
        QTest::newRow("the largest") << QRect(NodeInfo::MAX_COORDINATE, 0,
                                              NodeInfo::MAX_COORDINATE, 0)
                                     << QPoint(NodeInfo::MAX_COORDINATE / 2 * 3, 0);
    }

    void centre()
    {
        QFETCH(QRect, bounds);
        QFETCH(QPoint, centre);
        NodeInfo node;
        node.has_bounds = true;
        node.x = bounds.x();
        node.y = bounds.y();
        node.width = bounds.width();
        node.height = bounds.height();
        QCOMPARE(QPoint(node.centre_x(), node.centre_y()), centre);
        // Without bounds both centre coordinates are 0, whatever the stored fields hold.
        node.has_bounds = false;
        QCOMPARE(QPoint(node.centre_x(), node.centre_y()), QPoint(0, 0));
    }

    void hit_test_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QString>("path");
        // 0: the screen; 0/0: a large container; 0/0/0 a button in it; 0/1 and 0/2 two equal
        // overlapping boxes; 0/3 a line of no height; 0/4 no bounds; 0/5 negative width.
        QTest::newRow("the button inside the container") << QPointF(150, 150) << "0/0/0";
        QTest::newRow("the container beside the button") << QPointF(50, 50) << "0/0";
        // Right and bottom edges count as inside: the button spans 100 to 200, and 200 still hits
        // it.
        QTest::newRow("edges count") << QPointF(200, 200) << "0/0/0";
        // 200.5 lies outside the button because the point is compared without rounding to whole
        // pixels.
        QTest::newRow("fractions are not rounded") << QPointF(200.5, 200.5) << "0/0";
        // (650, 650) lies in both 100 by 100 boxes; on equal area the earlier node in pre-order
        // wins.
        QTest::newRow("equal areas: the earlier one") << QPointF(650, 650) << "0/1";
        // (900, 900) lies on the line of height 0, which is never chosen, so the screen wins.
        QTest::newRow("area 0 never wins") << QPointF(900, 900) << "0";
        // hit gives a negative index when no node holds the point, shown below as an empty path.
        QTest::newRow("outside every node") << QPointF(-1, 5) << "";
        // The box at x 1100 with width -100 would reach back over 1050, yet it holds no point, so
        // the screen wins.
        QTest::newRow("negative width holds nothing") << QPointF(1050, 1050) << "0";
    }

    void hit_test()
    {
        QFETCH(QPointF, point);
        QFETCH(QString, path);
        const NodeTree tree = parsed(R"({"bounds":{"x":0,"y":0,"width":1080,"height":2340},
            "children":[
              {"bounds":{"x":0,"y":0,"width":500,"height":500},
               "children":[{"bounds":{"x":100,"y":100,"width":100,"height":100}}]},
              {"bounds":{"x":600,"y":600,"width":100,"height":100}},
              {"bounds":{"x":620,"y":620,"width":100,"height":100}},
              {"bounds":{"x":800,"y":900,"width":200,"height":0}},
              {"text":"no bounds"},
              {"bounds":{"x":1100,"y":1000,"width":-100,"height":100}}]})");
        const int hit = NodeHitIndex(tree.nodes()).hit(point);
        QCOMPARE(hit < 0 ? QString() : tree.at(hit).path, path);
    }
};

QTEST_GUILESS_MAIN(TestNodeTree)
#include "test_node_tree.moc"
