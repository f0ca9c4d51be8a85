// A device's node tree of 10,000 nodes shown in the node debugger (parsing, the pre-order list,
// the tree widget and the canvas, until both have painted), against parsing the same JSON and
// filling a bare QTreeWidget with the same 10,000 items.
//
// The ratio compares the GUI thread's processor time; elapsed times are printed beside it.
//
// Then a snapshot file of the same tree with its screenshot opened in the page (read, checked
// and decoded on the worker, shown and painted), against showing the tree as above, both in
// elapsed time: the snapshot's work is not all on the GUI thread.
#include "common/bench_support.h"
#include "common/node_tree_json.h"
#include "core/node_tree/node_snapshot.h"
#include "core/node_tree/node_tree.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_debugger_module.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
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

QByteArray png_of(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

double open_snapshot(NodeDebuggerModule &module, const QString &path)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QString error;
    const auto connection =
        QObject::connect(&module, &NodeDebuggerModule::snapshot_opened, &loop,
                         [&](const QString &, const QString &why) {
                             error = why;
                             loop.quit();
                         });
    module.open_snapshot(path);
    loop.exec();
    QObject::disconnect(connection);
    if (!error.isEmpty())
        qFatal("the snapshot does not open: %s", qPrintable(error));
    module.tree()->viewport()->repaint();
    module.canvas()->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    settle();
    return ms;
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
    const bool tree_ok = bench::report_ratio(QStringLiteral("node_tree"), m / b, 1.5);

    NodeSnapshot snapshot;
    snapshot.device_name = QStringLiteral("bench");
    snapshot.taken = QDateTime::currentDateTime();
    snapshot.screenshot_png = png_of(screen);
    snapshot.tree_json = json;
    const QString path = home->filePath(QStringLiteral("bench.qrvsnap"));
    QString error;
    if (!node_snapshot::write_file(path, snapshot, &error))
        qFatal("cannot write the snapshot: %s", qPrintable(error));
    open_snapshot(module, path);
    std::vector<double> opened, tree_elapsed;
    for (int i = 0; i < RUNS; ++i) {
        tree_elapsed.push_back(show_in_module(module, json).ms);
        opened.push_back(open_snapshot(module, path));
    }
    const double o = bench::median(opened), t = bench::median(tree_elapsed);
    std::printf("node_snapshot_open: %lld bytes of snapshot (screenshot %dx%d); elapsed median: "
                "open %.1f ms, tree shown %.1f ms\n",
                qint64(QFileInfo(path).size()), screen.width(), screen.height(), o, t);
    const bool open_ok = bench::report_ratio(QStringLiteral("node_snapshot_open"), o / t, 1.5);
    return tree_ok && open_ok ? 0 : 1;
}
