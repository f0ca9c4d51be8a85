/*
 * Tests the node debugger page. It checks the labels the page starts with, the tree built from a
 * parsed screen, how the canvas scales and centres a screenshot, and picking nodes by mouse or in
 * the tree. It also covers code generation, and actions and refresh with no device connected. Most
 * tests build a shown page through show_screen, which loads the fixture screenshot and SCREEN and
 * checks the scale and offset that on_canvas relies on. The page lives in m_module and is dropped
 * in cleanup after each test, so each test starts from a new page. Tree items carry node paths
 * such as "0/2/0", which tie tree, canvas and properties together.
 */
#include "common/modal_answer.h"
#include "common/node_tree_json.h"
#include "common/test_support.h"
#include "node_debugger_fixture.h"
#include "network/device_client.h"
#include "network/node_device_link.h"
#include "ui/modules/node_debugger/node_canvas.h"
#include "ui/modules/node_debugger/node_debugger_module.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

using node_fixture::black_screen;
using node_fixture::button;
using node_fixture::item_with_path;
using node_fixture::on_canvas;
using node_fixture::SCREEN;
using node_fixture::shown_page;
using node_fixture::tree_of;

// Flattens the two-column table into "name=value" strings, so a whole table compares in one
// QCOMPARE. An empty value leaves just "name=".
QStringList property_rows(const QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << table->item(row, 0)->text() + QLatin1Char('=') + table->item(row, 1)->text();
    return rows;
}

} // namespace

class TestNodeDebugger : public QObject
{
    Q_OBJECT

    std::unique_ptr<NodeDebuggerModule> m_module;

    NodeCanvas *canvas() { return m_module->canvas(); }

    // The canvas at scale 0.5 with the picture at (10, 10).
    void show_screen()
    {
        m_module = shown_page();
        QVERIFY(m_module);
        m_module->show_screenshot(black_screen());
        m_module->show_tree(tree_of(SCREEN));
        // These two checks guard the mapping on_canvas uses. If either is wrong, every mouse
        // position below misses.
        QCOMPARE(canvas()->display_scale(), 0.5);
        QCOMPARE(canvas()->picture_offset(), QPoint(10, 10));
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // Runs after every test, so no page or its canvas leaks into the next one.
    void cleanup() { m_module.reset(); }

    void layout_and_first_state()
    {
        // Never shown: everything checked here is set up by construction alone.
        NodeDebuggerModule module;
        QCOMPARE(module.status_label()->text(), QStringLiteral(" 连接设备后点击刷新"));
        QCOMPARE(module.refresh_action()->text(), QStringLiteral("🔄 刷新"));
        QCOMPARE(module.refresh_action()->toolTip(), QStringLiteral("获取截图和节点树"));
        QCOMPARE(module.canvas()->text(), QStringLiteral("点击刷新获取截图"));
        QCOMPARE(module.canvas()->minimumSize(), QSize(300, 400));
        QCOMPARE(module.tree()->headerItem()->text(0), QStringLiteral("节点"));
        QCOMPARE(module.tree()->headerItem()->text(1), QStringLiteral("类型"));
        QStringList tabs;
        for (int i = 0; i < module.tabs()->count(); ++i)
            tabs << module.tabs()->tabText(i);
        QCOMPARE(tabs, (QStringList{"属性", "操作", "代码"}));
        QStringList templates;
        for (int i = 0; i < module.template_box()->count(); ++i)
            templates << module.template_box()->itemText(i);
        QCOMPARE(templates, (QStringList{"点击", "查询点击", "等待出现", "滚动查找", "选择器"}));
        // Each button is looked up by exact text, and QVERIFY2 names the one that is missing.
        for (const char *text : {"点击", "长按", "↑", "↓", "返回", "主页", "最近", "发送", "生成",
                                 "复制", "插入"})
            QVERIFY2(button(&module, QString::fromUtf8(text)), text);
        QCOMPARE(module.input_field()->placeholderText(), QStringLiteral("文本..."));
        QCOMPARE(module.code_edit()->placeholderText(), QStringLiteral("-- 选择节点后生成代码"));
        QVERIFY(!module.current_node());
    }

    void tree_items()
    {
        NodeDebuggerModule module;
        module.show_tree(tree_of(SCREEN));
        QTreeWidget *tree = module.tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        // Gives "label|short type" for the item at a path, or an empty string when there is no
        // such item, so a missing item fails the compare instead of crashing.
        const auto texts = [&](const QString &path) {
            QTreeWidgetItem *item = item_with_path(tree, path);
            return item ? item->text(0) + QLatin1Char('|') + item->text(1) : QString();
        };
        // The textless root shows its short type in brackets. Types lose their package prefix. The
        // EditText has empty text, so its label is its desc.
        QCOMPARE(texts("0"), QStringLiteral("[FrameLayout]|FrameLayout"));
        QCOMPARE(texts("0/0"), QStringLiteral("设置|TextView"));
        QCOMPARE(texts("0/1"), QStringLiteral("搜索|EditText"));
        QCOMPARE(texts("0/2/0"), QStringLiteral("确定|Button"));
        QCOMPARE(item_with_path(tree, "0/1")->foreground(0).color(), QColor("#4EC9B0"));
        QVERIFY(item_with_path(tree, "0/0")->foreground(0).color() != QColor("#4EC9B0"));
        // Expanded to depth 2: the button's own children stay folded.
        QVERIFY(item_with_path(tree, "0")->isExpanded());
        QVERIFY(item_with_path(tree, "0/2")->isExpanded());
        QVERIFY(item_with_path(tree, "0/2/0")->isExpanded());
        QVERIFY(!item_with_path(tree, "0/2/0/0")->isExpanded());
        // Eight counts every node in SCREEN, nested ones included: root, title, search field,
        // list, two buttons, and the two labels inside the first button.
        QCOMPARE(module.nodes().size(), 8);

        // A new tree replaces the old one, and what was chosen goes with it.
        module.select_path(QStringLiteral("0/1"));
        QVERIFY(module.current_node());
        // A tree of one childless root replaces the old one, clearing the current node and the
        // property rows.
        module.show_tree(tree_of(R"({"text":"only"})"));
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
        QVERIFY(!module.current_node());
        QCOMPARE(module.properties()->rowCount(), 0);
        // An empty object at the top yields no item at all.
        module.show_tree(tree_of("{}"));
        QCOMPARE(tree->topLevelItemCount(), 0);
    }

    void canvas_geometry_data()
    {
        // Columns: the canvas size, the screenshot size, the expected scale, and the size of the
        // drawn picture.
        QTest::addColumn<QSize>("canvas");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSize>("picture");
        // The screenshot would fit at more than full size, but the scale stops at 1.0.
        QTest::newRow("a small screenshot is not enlarged")
            << QSize(800, 600) << QSize(100, 50) << 1.0 << QSize(100, 50);
        // 1190/2340 is a tighter fit than 800/1080, and the expected scale is 0.5, drawing 540 ×
        // 1170.
        QTest::newRow("height decides") << QSize(800, 1190) << QSize(1080, 2340) << 0.5
                                        << QSize(540, 1170);
        // Here 560/1080 is the tighter fit, and the result is again 0.5 and 540 × 1170.
        QTest::newRow("width decides") << QSize(560, 2000) << QSize(1080, 2340) << 0.5
                                       << QSize(540, 1170);
    }

    void canvas_geometry()
    {
        QFETCH(QSize, canvas);
        QFETCH(QSize, image);
        QFETCH(double, scale);
        QFETCH(QSize, picture);
        NodeCanvas view;
        view.resize(canvas);
        QImage shot(image, QImage::Format_RGB32);
        shot.fill(Qt::white);
        view.set_screenshot(shot);
        QCOMPARE(view.display_scale(), scale);
        QCOMPARE(view.picture_size(), picture);
        // For the 800 × 1190 row, (800 − 540) / 2 = 130 and (1190 − 1170) / 2 = 10, giving (130,
        // 10).
        const QPoint offset = view.picture_offset();
        // Centred: the spare room split in two, the odd pixel to the right and bottom.
        QCOMPARE(offset, QPoint((canvas.width() - picture.width()) / 2,
                                (canvas.height() - picture.height()) / 2));
        // The left and right margins differ by at most one pixel.
        QVERIFY(qAbs(offset.x() - (canvas.width() - picture.width() - offset.x())) <= 1);
        // Scaled again on every resize.
        view.resize(canvas * 2);
        // A larger canvas may raise the scale, but never past 1.0.
        QVERIFY(view.display_scale() >= scale);
        QVERIFY(view.display_scale() <= 1.0);
    }

    void hover_and_click_pick_the_smallest_node()
    {
        show_screen();
        QSignalSpy clicked(canvas(), &NodeCanvas::node_clicked);
        // Over the button inside the list, then over the list beside it.
        QTest::mouseMove(canvas(), on_canvas(100, 500));
        // Screen (100, 500) lies in the root, the list and the first button. The smallest of them,
        // the button, wins.
        QCOMPARE(canvas()->hovered_path(), QStringLiteral("0/2/0"));
        QTest::mouseMove(canvas(), on_canvas(540, 1500));
        // Screen (540, 1500) is below both buttons, which end at y 580, so only the list and root
        // contain it.
        QCOMPARE(canvas()->hovered_path(), QStringLiteral("0/2"));
        QTest::mouseMove(canvas(), on_canvas(280, 500));
        // The move comes first so the hover is set. The click then sends node_clicked once and
        // selects the node in both the tree and the properties.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, on_canvas(280, 500));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().at(0).toString(), QStringLiteral("0/2/0"));
        QCOMPARE(canvas()->selected_path(), QStringLiteral("0/2/0"));
        QCOMPARE(m_module->tree()->currentItem()->data(0, Qt::UserRole).toString(),
                 QStringLiteral("0/2/0"));
        QCOMPARE(m_module->current_node()->text, QStringLiteral("确定"));
        // False flags show an empty value. Position and size are in screen pixels, not canvas
        // pixels.
        QCOMPARE(property_rows(m_module->properties()),
                 (QStringList{"类型=android.widget.Button", "文本=确定", "描述=",
                              "ID=com.example:id/ok", "路径=0/2/0", "可点击=✓", "可滚动=",
                              "位置=(40, 420)", "大小=480 × 160"}));

        // The marks are painted where the node is: the selected outline in green.
        const QImage shot = canvas()->grab().toImage();
        const QRect rect = canvas()->node_rect(m_module->nodes().index_of("0/2/0"));
        // Screen (40, 420) maps to 10 + 20, 10 + 210 = (30, 220), and 480 × 160 halves to 240 ×
        // 80.
        QCOMPARE(rect, QRect(30, 220, 240, 80));
        const QColor edge = shot.pixelColor(rect.left(), rect.center().y());
        QVERIFY2(edge.green() > 100 && edge.red() < 50, qPrintable(edge.name()));
        // Ten pixels left of the outline lies on the black picture, where no green is drawn.
        const QColor outside = shot.pixelColor(rect.left() - 10, rect.center().y());
        QVERIFY2(outside.green() < 50, qPrintable(outside.name()));

        // Off every node nothing is hovered, and a click there changes nothing.
        QTest::mouseMove(canvas(), QPoint(3, 3));
        // (3, 3) is left of and above the picture offset of 10, so it lies outside every node.
        QCOMPARE(canvas()->hovered_path(), QString());
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(canvas()->selected_path(), QStringLiteral("0/2/0"));
    }

    void tree_selection_marks_the_canvas()
    {
        show_screen();
        // Choosing an item in the tree drives the canvas selection and the current node without
        // any mouse input.
        m_module->tree()->setCurrentItem(item_with_path(m_module->tree(), "0/0"));
        QCOMPARE(canvas()->selected_path(), QStringLiteral("0/0"));
        QCOMPARE(m_module->current_node()->text, QStringLiteral("设置"));
        // A node without bounds: no position or size rows, nothing drawn.
        m_module->tree()->setCurrentItem(item_with_path(m_module->tree(), "0/2/0/0"));
        QCOMPARE(property_rows(m_module->properties()),
                 (QStringList{"类型=a.Label", "文本=deep", "描述=", "ID=", "路径=0/2/0/0",
                              "可点击=", "可滚动="}));
        // With no bounds there is no rectangle, so node_rect is empty.
        QVERIFY(canvas()->node_rect(m_module->nodes().index_of("0/2/0/0")).isEmpty());
    }

    void code_tab()
    {
        show_screen();
        QPushButton *generate = button(m_module.get(), QStringLiteral("生成"));
        // With nothing selected, generate writes a prompt into the code box instead of code.
        QTest::mouseClick(generate, Qt::LeftButton);
        QCOMPARE(m_module->code_edit()->toPlainText(), QStringLiteral("-- 请先选择节点"));
        m_module->select_path(QStringLiteral("0/2/0"));
        // Index 1 is the second template. For the selected button it builds a query on the
        // button's text.
        m_module->template_box()->setCurrentIndex(1);
        QTest::mouseClick(generate, Qt::LeftButton);
        const QString code = QStringLiteral(R"(node.app():text("确定"):tryClick())");
        QCOMPARE(m_module->code_edit()->toPlainText(), code);

        QTest::mouseClick(button(m_module.get(), QStringLiteral("复制")), Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(), code);
        // The spy starts after the copy, so only the insert is counted. The insert sends the
        // generated code once through code_generated.
        QSignalSpy generated(m_module.get(), &NodeDebuggerModule::code_generated);
        QTest::mouseClick(button(m_module.get(), QStringLiteral("插入")), Qt::LeftButton);
        QCOMPARE(generated.count(), 1);
        QCOMPARE(generated.first().at(0).toString(), code);
    }

    void actions_without_a_device_send_nothing()
    {
        show_screen();
        // action_done on the link counts actions that were actually carried out. With no device,
        // none should be.
        QSignalSpy done(m_module->link(), &NodeDeviceLink::action_done);
        m_module->select_path(QStringLiteral("0/2/0"));
        for (const char *text : {"点击", "长按", "↑", "↓", "返回", "主页", "最近"})
            QTest::mouseClick(button(m_module.get(), QString::fromUtf8(text)), Qt::LeftButton);
        // A short wait gives any queued action signal time to arrive before the count is read.
        QTest::qWait(50);
        QCOMPARE(done.count(), 0);
        QCOMPARE(m_module->status_label()->text(), QStringLiteral(" 未连接设备"));
    }

    void refresh_without_a_device_warns_and_changes_nothing()
    {
        show_screen();
        // Precondition: the test process has no device connected.
        QVERIFY(!get_device_client().is_connected());
        // seen records each modal box that appears, with its title and texts. close_box answers
        // it, so the click returns.
        const auto seen = modal_answer::answer({modal_answer::close_box()});
        // The click goes to the toolbar button for the action, as a user's would.
        QTest::mouseClick(m_module->findChild<QToolBar *>()->widgetForAction(
                              m_module->refresh_action()),
                          Qt::LeftButton);
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().title, QStringLiteral("未连接"));
        QVERIFY(seen->first().texts.contains(QStringLiteral("请先连接设备")));
        // The status is unchanged, the eight-node tree stays, and the action is left enabled.
        QCOMPARE(m_module->status_label()->text(), QStringLiteral(" 连接设备后点击刷新"));
        QCOMPARE(m_module->nodes().size(), 8);
        QVERIFY(m_module->refresh_action()->isEnabled());
    }

    void large_and_odd_trees_show()
    {
        show_screen();
        // Many nodes, a deep chain and bounds far off the screen: shown, hovered, gone again.
        m_module->show_tree(tree_of(node_tree_json::screen(NodeTree::MAX_NODES)));
        QCOMPARE(m_module->nodes().size(), NodeTree::MAX_NODES);
        // With that many nodes, some node covers the point.
        QTest::mouseMove(canvas(), on_canvas(500, 500));
        QVERIFY(!canvas()->hovered_path().isEmpty());
        // 500 nested nodes whose bounds lie far outside int range, closed by an empty innermost
        // object, which makes 501 nodes.
        QByteArray deep;
        for (int i = 0; i < 500; ++i)
            deep += R"({"type":"a.B","bounds":{"x":-1e12,"y":0,"width":4e12,"height":1e300},"children":[)";
        deep += "{}";
        for (int i = 0; i < 500; ++i)
            deep += "]}";
        m_module->show_tree(tree_of(deep));
        QCOMPARE(m_module->nodes().size(), 501);
        m_module->tree()->expandAll();
        // Selects a node deep in the chain by index, then hovers and paints. The page must still
        // produce an image and keep the selection.
        m_module->select_path(m_module->nodes().at(499).path);
        QTest::mouseMove(canvas(), on_canvas(5, 5));
        QVERIFY(!canvas()->grab().isNull());
        QCOMPARE(canvas()->selected_path(), m_module->nodes().at(499).path);
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestNodeDebugger)
#include "test_node_debugger.moc"
