// Mouse moves over the node debugger's canvas holding a 10,000-node tree: the time the canvas
// takes for each move (the hit test and the marks it asks to repaint), 99th percentile, against
// a millisecond.
#include "common/bench_support.h"
#include "common/node_tree_json.h"
#include "core/node_tree/node_tree.h"
#include "ui/modules/node_debugger/node_canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int NODES = 10000;
constexpr int MOVES = 20000;

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    QApplication app(argc, argv);

    NodeTree tree;
    QString error;
    if (!NodeTree::parse(node_tree_json::screen(NODES), &tree, &error))
        qFatal("the tree does not parse: %s", qPrintable(error));
    NodeCanvas canvas;
    canvas.resize(560, 1190);
    canvas.show();
    QImage screen(1080, 2340, QImage::Format_RGB32);
    screen.fill(Qt::darkGray);
    canvas.set_screenshot(screen);
    canvas.set_nodes(tree);
    QApplication::processEvents();

    // A wandering pointer: small steps, as a hand moves it, over the whole canvas.
    QRandomGenerator random(11);
    QPointF at(canvas.width() / 2.0, canvas.height() / 2.0);
    std::vector<double> us;
    us.reserve(MOVES);
    int hovered = 0;
    QElapsedTimer timer;
    for (int i = 0; i < MOVES; ++i) {
        at += QPointF(random.bounded(-6, 7), random.bounded(-6, 7));
        at.setX(std::clamp(at.x(), 0.0, canvas.width() - 1.0));
        at.setY(std::clamp(at.y(), 0.0, canvas.height() - 1.0));
        QMouseEvent move(QEvent::MouseMove, at, canvas.mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        timer.start();
        QApplication::sendEvent(&canvas, &move);
        us.push_back(double(timer.nsecsElapsed()) / 1e3);
        hovered += !canvas.hovered_path().isEmpty();
        // Let the asked-for repaints happen between moves, as they would.
        if (i % 16 == 0)
            QApplication::processEvents();
    }
    std::sort(us.begin(), us.end());
    const double p99_ms = us[size_t(us.size() * 0.99)] / 1e3;
    std::printf("node_hit: %d nodes, %d moves (%d over a node); per move: median %.1f us, 99th "
                "percentile %.1f us, worst %.1f us\n",
                NODES, MOVES, hovered, us[us.size() / 2], p99_ms * 1e3, us.back());
    return bench::report_value(QStringLiteral("node_hit"), p99_ms, 1.0) ? 0 : 1;
}
