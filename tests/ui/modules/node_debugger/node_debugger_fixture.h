/*
 * Shared data and helpers for the node debugger tests: a fixed screen as JSON, a parser into
 * NodeTree, a black screenshot of the same size, a page shown at a known canvas size, and finders
 * for tree items and buttons. shown_page and on_canvas go together. Tests check that such a page
 * draws the picture at scale 0.5 and offset (10, 10), and on_canvas maps screen points with
 * exactly those numbers.
 */
#pragma once

#include "core/node_tree/node_tree.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_debugger_module.h"

#include <QImage>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtDebug>
#include <QtTest>

#include <memory>

// The node debugger tests' shared screen and finders.
namespace node_fixture {

// The screen of the simulator's built-in tree.
inline const QByteArray SCREEN = R"({"text":"","type":"android.widget.FrameLayout",
  "bounds":{"x":0,"y":0,"width":1080,"height":2340},"children":[
    {"text":"设置","id":"com.example:id/title","type":"android.widget.TextView",
     "bounds":{"x":40,"y":80,"width":400,"height":100}},
    {"text":"","desc":"搜索","type":"android.widget.EditText","clickable":true,
     "bounds":{"x":40,"y":220,"width":1000,"height":120}},
    {"type":"android.widget.ListView","scrollable":true,
     "bounds":{"x":0,"y":380,"width":1080,"height":1700},"children":[
       {"text":"确定","id":"com.example:id/ok","type":"android.widget.Button","clickable":true,
        "bounds":{"x":40,"y":420,"width":480,"height":160},"children":[
          {"text":"deep","type":"a.Label","children":[{"text":"deeper","type":"a.Label"}]}]},
       {"text":"取消","type":"android.widget.Button","clickable":true,
        "bounds":{"x":560,"y":420,"width":480,"height":160}}]}]})";

// A parse failure is only logged, and the tree is returned as the failed parse left it, so a
// broken fixture shows up as a wrong tree, not a stop.
inline NodeTree tree_of(const QByteArray &json)
{
    NodeTree tree;
    QString error;
    if (!NodeTree::parse(json, &tree, &error))
        qWarning() << error;
    return tree;
}

inline QImage black_screen()
{
    // Sized like the root bounds of SCREEN, 1080 × 2340, so node bounds line up with the picture.
    QImage image(1080, 2340, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// A page shown with its canvas at scale 0.5 and the picture at (10, 10), or nothing when the
// window does not come up.
inline std::unique_ptr<NodeDebuggerModule> shown_page()
{
    // The window is made large enough that the fixed canvas size below fits inside it.
    auto page = std::make_unique<NodeDebuggerModule>();
    page->resize(1200, 1400);
    page->show();
    // Returns nullptr rather than failing, so callers decide with QVERIFY.
    if (!QTest::qWaitForWindowExposed(page.get()))
        return nullptr;
    page->canvas()->setFixedSize(560, 1190);
    // Waits until layout has applied the fixed size, since the canvas scales the picture from its
    // own size.
    if (!QTest::qWaitFor([&] { return page->canvas()->size() == QSize(560, 1190); }))
        return nullptr;
    return page;
}

// The canvas point over a screen point on such a page.
inline QPoint on_canvas(int x, int y) { return QPoint(10 + x / 2, 10 + y / 2); }

// Walks every item, folded ones included, and returns the first whose Qt::UserRole data equals the
// node path, or nullptr when none does.
inline QTreeWidgetItem *item_with_path(QTreeWidget *tree, const QString &path)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == path)
            return *it;
    }
    return nullptr;
}

// Searches all descendant buttons for an exact text match. It returns the first found, or nullptr.
inline QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace node_fixture
