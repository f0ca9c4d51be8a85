// Typing into the node debugger's tree search on a 10,000-node tree: each key, from its press
// to the end of the tree's repaint, at a typist's pace (common/typist.h). The baseline is a bare
// QTreeWidget holding the same nodes (label and type shown, text, description, id and type kept
// on the items) filtered the plain way on every key: each item shown or hidden, the ones above a
// match unfolded.
#include "common/bench_support.h"
#include "common/node_tree_json.h"
#include "common/typist.h"
#include "core/node_tree/node_tree.h"
#include "ui/modules/node_debugger/node_debugger_module.h"
#include "ui/modules/node_debugger/node_search_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QTextStream>
#include <QTreeWidget>

#include <vector>

namespace {

constexpr int NODES = 10000;
// Six characters each: narrowing step by step, one that matches nearly every node, one none.
const QStringList QUERIES = {QStringLiteral("item 1"), QStringLiteral("widget"),
                             QStringLiteral("ITEM 9"), QStringLiteral("button"),
                             QStringLiteral("tem 42"), QStringLiteral("layout"),
                             QStringLiteral("zzzzzz"), QStringLiteral("item 7")};

class BarePage
{
public:
    explicit BarePage(const NodeTree &tree) : m_parents(tree.size())
    {
        auto *layout = new QHBoxLayout(&window);
        auto *column = new QWidget;
        auto *inner = new QVBoxLayout(column);
        field = new QLineEdit;
        view = new QTreeWidget;
        view->setColumnCount(2);
        view->setUniformRowHeights(true);
        inner->addWidget(field);
        inner->addWidget(view, 1);
        layout->addWidget(column);
        QList<QTreeWidgetItem *> items;
        for (const NodeInfo &node : tree.nodes()) {
            auto *item = node.parent < 0 ? new QTreeWidgetItem
                                         : new QTreeWidgetItem(items.at(node.parent));
            item->setText(0, node.label());
            item->setText(1, node.short_type());
            item->setData(0, Qt::UserRole + 1, node.text);
            item->setData(0, Qt::UserRole + 2, node.desc);
            item->setData(0, Qt::UserRole + 3, node.id);
            item->setData(0, Qt::UserRole + 4, node.type);
            items.append(item);
            m_parents[items.size() - 1] = node.parent;
        }
        m_items = items;
        view->addTopLevelItem(items.first());
        view->expandToDepth(2);
        QObject::connect(field, &QLineEdit::textChanged, field,
                         [this](const QString &query) { filter(query.trimmed()); });
        window.resize(500, 900);
        window.show();
    }

    QWidget window;
    QLineEdit *field;
    QTreeWidget *view;

private:
    void filter(const QString &query)
    {
        // Children before parents, so a parent knows whether anything below it is shown.
        std::vector<bool> below(size_t(m_items.size()), false);
        for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
            QTreeWidgetItem *item = m_items.at(i);
            bool match = query.isEmpty();
            for (int role = Qt::UserRole + 1; !match && role <= Qt::UserRole + 4; ++role)
                match = item->data(0, role).toString().contains(query, Qt::CaseInsensitive);
            const bool shown = match || below[size_t(i)];
            item->setHidden(!shown);
            if (!query.isEmpty() && below[size_t(i)])
                item->setExpanded(true);
            if (shown && m_parents.at(i) >= 0)
                below[size_t(m_parents.at(i))] = true;
        }
    }

    QList<QTreeWidgetItem *> m_items;
    QList<int> m_parents;
};

void press(QWidget *field, QTreeWidget *view, const QChar c)
{
    QKeyEvent press(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, c.toUpper().unicode(), Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &release);
    field->repaint();
    view->viewport()->repaint();
}

// Every query typed key by key; the field is emptied between queries, unmeasured.
std::vector<double> type_queries(QLineEdit *field, QTreeWidget *view, quint32 seed)
{
    std::vector<double> latencies;
    for (const QString &query : QUERIES) {
        field->clear();
        view->viewport()->repaint();
        bench::wait_ms(50);
        const std::vector<double> keys = bench::type_at_pace(
            int(query.size()), seed++, [&](int i) { press(field, view, query.at(i)); });
        latencies.insert(latencies.end(), keys.begin(), keys.end());
        if (field->text() != query)
            qFatal("typed '%s', the field holds '%s'", qPrintable(query), qPrintable(field->text()));
    }
    return latencies;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    QApplication app(argc, argv);
    NodeTree tree;
    QString error;
    if (!NodeTree::parse(node_tree_json::screen(NODES), &tree, &error))
        qFatal("the tree does not parse: %s", qPrintable(error));

    // Both take turns, so load on the machine falls on both alike.
    double ours = 1e9, bare = 1e9, worst = 0;
    int matches = 0;
    for (int round = 0; round < 2; ++round) {
        {
            BarePage page(tree);
            bench::wait_ms(200);
            bare = std::min(bare, bench::p99(type_queries(page.field, page.view, 7 + round)));
        }
        {
            NodeDebuggerModule module;
            module.resize(1200, 900);
            module.show();
            module.show_tree(tree);
            bench::wait_ms(200);
            QLineEdit *field = module.search_bar()->field();
            const std::vector<double> keys = type_queries(field, module.tree(), 7 + round);
            ours = std::min(ours, bench::p99(keys));
            worst = std::max(worst, *std::max_element(keys.begin(), keys.end()));
            matches = int(module.search_bar()->matches().size());
        }
    }
    QTextStream(stdout) << "node_filter: " << NODES << " nodes, " << QUERIES.size()
                        << " queries of 6 keys; key to repaint p99: node debugger " << ours
                        << " ms (worst " << worst << " ms), bare tree " << bare << " ms; last query "
                        << matches << " matches\n";
    const bool fast = bench::report_value(QStringLiteral("node_filter_p99_ms"), ours, 30.0);
    const bool ratio = bench::report_ratio(QStringLiteral("node_filter"), ours / std::max(bare, 1.0), 1.0);
    return fast && ratio ? 0 : 1;
}
