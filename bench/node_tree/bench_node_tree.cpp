// A device's node tree of 10,000 nodes shown in the node debugger (parsing, the pre-order list,
// the tree widget and the canvas, until both have painted), against parsing the same JSON and
// filling a bare QTreeWidget with the same 10,000 items.
//
// The ratio compares the GUI thread's processor time; elapsed times are printed beside it.
#include "common/bench_support.h"
#include "common/node_tree_json.h"
#include "core/node_tree/node_tree.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_debugger_module.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTreeWidget>

#include <cstdio>
#include <vector>

namespace {

constexpr int NODES = 10000;
constexpr int RUNS = 15;
const QSize PAGE_SIZE(1200, 900);

void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

bench::Cost show_in_module(NodeDebuggerModule &module, const QByteArray &json)
{
    const bench::Cost cost = bench::measure([&] {
        NodeTree tree;
        QString error;
        if (!NodeTree::parse(json, &tree, &error))
            qFatal("the tree does not parse: %s", qPrintable(error));
        module.show_tree(tree);
        module.tree()->viewport()->repaint();
        module.canvas()->repaint();
    });
    settle();
    return cost;
}

// The same items a plain program would make: a label and a type for each node, in order.
void add_items(const QJsonObject &object, QTreeWidgetItem *item)
{
    const QString text = object.value(QLatin1String("text")).toString();
    const QString type = object.value(QLatin1String("type")).toString();
    item->setText(0, text.isEmpty() ? type : text);
    item->setText(1, type);
    const QJsonArray children = object.value(QLatin1String("children")).toArray();
    for (const QJsonValue &child : children)
        add_items(child.toObject(), new QTreeWidgetItem(item));
}

bench::Cost show_in_bare_tree(QTreeWidget &tree, const QByteArray &json)
{
    const bench::Cost cost = bench::measure([&] {
        const QJsonDocument document = QJsonDocument::fromJson(json);
        tree.clear();
        auto *root = new QTreeWidgetItem;
        add_items(document.object(), root);
        tree.addTopLevelItem(root);
        tree.expandToDepth(2);
        tree.viewport()->repaint();
    });
    settle();
    return cost;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    QApplication app(argc, argv);

    const QByteArray json = node_tree_json::screen(NODES);
    NodeDebuggerModule module;
    module.resize(PAGE_SIZE);
    module.show();
    QImage screen(1080, 2340, QImage::Format_RGB32);
    screen.fill(Qt::darkGray);
    module.show_screenshot(screen);
    settle();

    QTreeWidget bare;
    bare.setColumnCount(2);
    bare.resize(module.tree()->size());
    bare.show();
    settle();

    show_in_module(module, json);
    show_in_bare_tree(bare, json);
    std::vector<bench::Cost> shown, plain;
    for (int i = 0; i < RUNS; ++i) {
        plain.push_back(show_in_bare_tree(bare, json));
        shown.push_back(show_in_module(module, json));
    }
    const double m = bench::median_of(shown, &bench::Cost::cpu_ms),
                 b = bench::median_of(plain, &bench::Cost::cpu_ms);
    std::printf("node_tree: %d nodes, %lld bytes of JSON; processor time median: node debugger "
                "%.1f ms, bare tree %.1f ms; elapsed median: node debugger %.1f ms, bare tree "
                "%.1f ms\n",
                NODES, qint64(json.size()), m, b, bench::median_of(shown, &bench::Cost::ms),
                bench::median_of(plain, &bench::Cost::ms));
    return bench::report_ratio(QStringLiteral("node_tree"), m / b, 1.5) ? 0 : 1;
}
