/*
 * Checks how node_selector builds the shortest Lua selector that singles out one node, and how it
 * reads such a selector back. for_node writes the selector, read_lua parses it into a
 * NodeSelector, target resolves that to a node index, and to_lua writes it again. Each case
 * therefore round-trips through all four. read_lua must refuse anything but a plain selector
 * chain, including library calls, code that never ends and tables shaped like a parsed result.
 */
#include "common/node_tree_json.h"
#include "common/test_support.h"
#include "core/node_tree/node_code.h"
#include "core/node_tree/node_selector.h"
#include "core/node_tree/node_tree.h"

#include <QtTest>

namespace {

using Field = NodeSelector::Field;

// Every member is always written, empty when not given, so nodes differ only in the fields a test
// sets.
QJsonObject element(const QString &type, const QString &text = {}, const QString &id = {},
                    const QString &desc = {}, const QJsonArray &children = {})
{
    return {{"type", type}, {"text", text}, {"id", id}, {"desc", desc}, {"children", children}};
}

const QString BUTTON = QStringLiteral("android.widget.Button");
// Combines quotes, a backslash, a line break, a tab, a control character, a closing long bracket
// and non-ASCII text, so a selector on this text depends on full escaping.
const QString TRICKY = QStringLiteral("a \"quoted\" \\ line\nwith\ttab and \x01 and ]] 字");

// One screen with every way a node can be told apart from the others.
NodeTree screen()
{
    const QJsonArray list{
        element(BUTTON, "确定", "ok"),       // 0/2/0: text and id together
        element(BUTTON, "确定", "ok2"),      // 0/2/1: its id alone
        element(BUTTON, "取消"),             // 0/2/2: its text alone
        element(BUTTON, "删除", "row", "行"), // 0/2/3: text, id and type shared; desc alone
        element(BUTTON, "删除", "row"),      // 0/2/4: nothing of its own: Button number 6
        element("a.Label", TRICKY),          // 0/2/5: a text that needs escaping
    };
    // The root's children are 0/0 to 0/6. 0/0 shares its text with 0/2/0, and 0/5 shares its id
    // "ok", so neither field alone singles out 0/2/0.
    const QJsonObject root = element(
        "android.widget.FrameLayout", {}, {}, {},
        {element("android.widget.TextView", "确定", "x"), element("android.widget.EditText", {}, {}, "搜索"),
         element("android.widget.ListView", {}, {}, {}, list), element({}),
         element("android.widget.Switch"), element("android.widget.TextView", "y", "ok"),
         element(BUTTON, "删除", "row")});
    NodeTree tree;
    QString error;
    if (!NodeTree::from_json(root, &tree, &error))
        qWarning() << error;
    return tree;
}

} // namespace

class TestNodeSelector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void shortest_selector_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("selector");
        QTest::newRow("root by its type")
            << "0" << R"(node.app():type("android.widget.FrameLayout"))";
        QTest::newRow("desc") << "0/1" << R"(node.app():desc("搜索"))";
        QTest::newRow("text and id") << "0/2/0" << R"(node.app():text("确定"):id("ok"))";
        QTest::newRow("id") << "0/2/1" << R"(node.app():id("ok2"))";
        QTest::newRow("text") << "0/2/2" << R"(node.app():text("取消"))";
        QTest::newRow("desc among twins") << "0/2/3" << R"(node.app():desc("行"))";
        // Buttons in pre-order: 0/2/0 … 0/2/4 are numbers 1 to 5, 0/6 number 6.
        QTest::newRow("type with index") << "0/2/4" << QString(R"(node.app():type("%1"):index(5))").arg(BUTTON);
        QTest::newRow("last twin") << "0/6" << QString(R"(node.app():type("%1"):index(6))").arg(BUTTON);
        // 0/3 has no type, text, id or desc, so only its place in pre-order counting from the root
        // as 1 remains. The order is 0, 0/0, 0/1, 0/2, the six list items, then 0/3 as number 11.
        QTest::newRow("nothing but its place") << "0/3" << "node.app():index(11)";
        QTest::newRow("type alone") << "0/4" << R"(node.app():type("android.widget.Switch"))";
        // The expected text is built with lua_literal itself, so this row ties the selector's
        // escaping to that function.
        QTest::newRow("escaped text")
            << "0/2/5" << QStringLiteral("node.app():text(%1)").arg(node_code::lua_literal(TRICKY));
    }

    void shortest_selector()
    {
        QFETCH(QString, path);
        QFETCH(QString, selector);
        const NodeTree tree = screen();
        const int index = tree.index_of(path);
        QVERIFY(index >= 0);
        QCOMPARE(node_selector::for_node(tree, index), selector);
        // Read back through Lua, it finds that node and no other.
        const std::optional<NodeSelector> read = node_selector::read_lua(selector);
        QVERIFY(read);
        QCOMPARE(node_selector::target(tree, *read), index);
        // to_lua of the parsed selector must give back the exact string, so parsing drops nothing.
        QCOMPARE(node_selector::to_lua(*read), selector);
    }

    void every_node_of_a_large_tree_gets_one()
    {
        NodeTree tree;
        QString error;
        QVERIFY(NodeTree::parse(node_tree_json::screen(600), &tree, &error));
        for (int i = 0; i < tree.size(); ++i) {
            const QString selector = node_selector::for_node(tree, i);
            const std::optional<NodeSelector> read = node_selector::read_lua(selector);
            // The selector is printed on failure to show which node could not be singled out.
            QVERIFY2(read && node_selector::target(tree, *read) == i, qPrintable(selector));
        }
        // Indexes outside the tree give an empty selector.
        QCOMPARE(node_selector::for_node(tree, -1), QString());
        QCOMPARE(node_selector::for_node(tree, tree.size()), QString());
    }

    void target_needs_one_match_or_an_index()
    {
        const NodeTree tree = screen();
        // Three nodes share this text: 0/2/3, 0/2/4 and 0/6. With index 0 the match is ambiguous
        // and target gives -1. Index 3 picks the third in pre-order, 0/6, and index 4 is past the
        // last match.
        NodeSelector twins{{{Field::Text, "删除"}}, 0};
        QCOMPARE(node_selector::matches(tree, twins).size(), 3);
        QCOMPARE(node_selector::target(tree, twins), -1);
        twins.index = 3;
        QCOMPARE(node_selector::target(tree, twins), tree.index_of("0/6"));
        twins.index = 4;
        QCOMPARE(node_selector::target(tree, twins), -1);
        QCOMPARE(node_selector::target(tree, {{{Field::Id, "none"}}, 0}), -1);
    }

    void read_lua_takes_only_selectors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the root") << "node.app()" << true;
        // Spaces around colons and inside parentheses are accepted, and so are single quotes.
        QTest::newRow("spaced and single-quoted") << "node.app() : text('a') : index( 2 )" << true;
        QTest::newRow("a number for a text") << "node.app():text(1)" << false;
        QTest::newRow("another method") << "node.app():tryClick()" << false;
        // Indexes start at 1 and must be whole. At most one may appear, and only as the last step.
        QTest::newRow("index 0") << "node.app():index(0)" << false;
        QTest::newRow("a fraction") << "node.app():index(1.5)" << false;
        QTest::newRow("index not last") << R"(node.app():index(1):text("a"))" << false;
        QTest::newRow("two indexes") << "node.app():index(1):index(2)" << false;
        // read_lua returns nothing for a library call, for code that would loop forever, and for a
        // table that only looks like a parsed selector.
        QTest::newRow("no library") << "os.exit(1)" << false;
        QTest::newRow("runs for ever") << "(function() while true do end end)()" << false;
        QTest::newRow("a forged query") << "{steps = {1}}" << false;
        QTest::newRow("not Lua") << "node.app(:text(" << false;
    }

    void read_lua_takes_only_selectors()
    {
        QFETCH(QString, code);
        QFETCH(bool, taken);
        QCOMPARE(node_selector::read_lua(code).has_value(), taken);
    }
};

QTEST_GUILESS_MAIN(TestNodeSelector)
#include "test_node_selector.moc"
