/*
 * Checks NodeFilter, which takes a NodeTree through set_tree and a query through apply, then
 * reports the matching node indexes and whether each index is shown. Shown nodes are the matches
 * plus their ancestors, so the path down to each match stays visible. An empty or blank query
 * turns the filter off and shows every node. Narrowing or widening a query step by step must give
 * exactly what a fresh filter gives for the same query.
 */
#include "common/node_tree_json.h"
#include "common/test_support.h"
#include "core/node_tree/node_filter.h"

#include <QtTest>

namespace {

// A small screen where "ok" appears in a text, in an id and in the text of a nested label, so one
// query hits several fields and levels.
const QByteArray SCREEN = R"({"type":"android.widget.FrameLayout","children":[
  {"text":"设置","id":"com.example:id/title","type":"android.widget.TextView"},
  {"desc":"Search box","type":"android.widget.EditText"},
  {"type":"android.widget.ListView","children":[
    {"text":"OK","id":"com.example:id/ok","type":"android.widget.Button"},
    {"text":"Cancel","type":"android.widget.Button","children":[{"text":"ok?","type":"a.Label"}]}]}]})";

NodeTree tree_of(const QByteArray &json)
{
    NodeTree tree;
    QString error;
    if (!NodeTree::parse(json, &tree, &error))
        qWarning() << error;
    return tree;
}

// Turns indexes into tree paths, so expectations read as positions such as "0/2/1" instead of bare
// numbers.
QStringList paths(const NodeTree &tree, const QList<int> &indexes)
{
    QStringList out;
    for (int i : indexes)
        out << tree.at(i).path;
    return out;
}

// Collects the path of every shown node in index order, for comparison with the expected list.
QStringList shown(const NodeTree &tree, const NodeFilter &filter)
{
    QStringList out;
    for (int i = 0; i < tree.size(); ++i) {
        if (filter.shows(i))
            out << tree.at(i).path;
    }
    return out;
}

} // namespace

class TestNodeFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void queries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QStringList>("shown");
        // OK matches the button 0/2/0 and the label "ok?" at 0/2/1/0 regardless of case. 0/2/1 is
        // shown only as the label's parent, together with 0/2 and the root.
        QTest::newRow("text, id and more, any case")
            << "OK" << QStringList{"0/2/0", "0/2/1/0"} << QStringList{"0", "0/2", "0/2/0", "0/2/1", "0/2/1/0"};
        QTest::newRow("id") << "id/title" << QStringList{"0/0"} << QStringList{"0", "0/0"};
        QTest::newRow("description") << "search" << QStringList{"0/1"} << QStringList{"0", "0/1"};
        QTest::newRow("type") << "listview" << QStringList{"0/2"} << QStringList{"0", "0/2"};
        QTest::newRow("the root itself") << "framelayout" << QStringList{"0"} << QStringList{"0"};
        QTest::newRow("Chinese") << "设" << QStringList{"0/0"} << QStringList{"0", "0/0"};
        // Surrounding spaces are dropped before matching, so "  cancel " matches Cancel alone.
        QTest::newRow("spaces around") << "  cancel " << QStringList{"0/2/1"}
                                       << QStringList{"0", "0/2", "0/2/1"};
        QTest::newRow("none") << "zzz" << QStringList{} << QStringList{};
        // Fields are searched one by one: a query never spans two of them.
        QTest::newRow("across fields") << QStringLiteral("Cancel\x1f" "android")
                                       << QStringList{} << QStringList{};
    }

    void queries()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, matches);
        QFETCH(QStringList, shown);
        const NodeTree tree = tree_of(SCREEN);
        NodeFilter filter;
        filter.set_tree(tree);
        filter.apply(query);
        QVERIFY(filter.is_active());
        QCOMPARE(paths(tree, filter.matches()), matches);
        QCOMPARE(::shown(tree, filter), shown);
    }

    void empty_query_shows_everything()
    {
        const NodeTree tree = tree_of(SCREEN);
        NodeFilter filter;
        filter.set_tree(tree);
        // Each blank query follows a real one, so the test proves that apply switches an active
        // filter off, not merely that a new filter starts inactive.
        for (const QString &query : {QString(), QStringLiteral("   ")}) {
            filter.apply(QStringLiteral("ok"));
            filter.apply(query);
            QVERIFY(!filter.is_active());
            QVERIFY(filter.matches().isEmpty());
            QCOMPARE(::shown(tree, filter).size(), tree.size());
        }
    }

    void typing_on_matches_what_a_fresh_query_does()
    {
        // A large generated screen gives the key sequence many matches to narrow, widen and
        // replace.
        const NodeTree tree = tree_of(node_tree_json::screen(3000));
        NodeFilter typed, fresh;
        typed.set_tree(tree);
        fresh.set_tree(tree);
        // Narrowing, widening again (a backspace), and a query unrelated to the last.
        const QString keys[] = {"i", "it", "ite", "item 1", "item 12", "item 1", "button", "item 299"};
        for (const QString &query : keys) {
            typed.apply(query);
            // A fresh filter for each query is the reference that the typed filter must equal at
            // every step.
            NodeFilter once;
            once.set_tree(tree);
            once.apply(query);
            QCOMPARE(typed.matches(), once.matches());
            QCOMPARE(::shown(tree, typed), ::shown(tree, once));
        }
        QVERIFY(!typed.matches().isEmpty());

        // A new tree drops the query.
        typed.set_tree(tree_of(SCREEN));
        QVERIFY(!typed.is_active());
        // After the reset, apply still works on the new tree and finds its one Cancel node.
        typed.apply(QStringLiteral("cancel"));
        QCOMPARE(typed.matches().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestNodeFilter)
#include "test_node_filter.moc"
