/*
 * Tests an outline pane that parses Lua text into symbols and shows them grouped in a QTreeWidget,
 * each entry holding its 1-based line in Qt::UserRole. update_symbols feeds the pane text
 * directly. With set_editor the pane follows an editor's edits after UPDATE_DELAY_MS, and only
 * while it is shown. dump renders the whole tree as text, so one string comparison checks group
 * order, icons, expansion and lines. Further tests check that updates reuse items, that
 * double-clicks emit goto_line, that a long document reaches the tree and that the stylesheet
 * follows the theme.
 */
#include "common/test_support.h"
#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/skin/skin_manager.h"

#include <Qsci/qsciscintilla.h>

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The tree as text: one line per item, entries indented, with their line in brackets.
QString dump(const QTreeWidget *tree)
{
    QStringList lines;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *group = tree->topLevelItem(g);
        lines << group->text(0) + (group->isExpanded() ? QString() : QStringLiteral(" (closed)"));
        // Groups must hold no line, and this marker makes any group that does fail the comparison.
        if (group->data(0, Qt::UserRole).isValid())
            lines << QStringLiteral("GROUP WITH A LINE");
        for (int i = 0; i < group->childCount(); ++i)
            lines << QStringLiteral("|%1 [%2]")
                         .arg(group->child(i)->text(0),
                              group->child(i)->data(0, Qt::UserRole).toString());
    }
    return lines.join(QLatin1Char('\n'));
}

const QString SAMPLE = QStringLiteral("local json = require(\"json\")\n"
                                      "config = {\n"
                                      "}\n"
                                      "function M.start()\n"
                                      "end\n"
                                      "local function tick()\n"
                                      "end\n"
                                      "local t = {}\n");

// A shown pane beside an editor holding `text`, the pane following the editor.
struct Following
{
    // Constructed before the pane and editor. The layout reparents both into it, so deleting the
    // editor by hand later only removes that child.
    QWidget window;
    CodeTreeWidget *pane = new CodeTreeWidget;
    QsciScintilla *editor = new QsciScintilla;

    explicit Following(const QString &text)
    {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(pane);
        layout->addWidget(editor);
        editor->setText(text);
        pane->set_editor(editor);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

class TestCodeTreeWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void groups_and_entries()
    {
        CodeTreeWidget pane;
        pane.update_symbols(SAMPLE);
        // Groups appear in the fixed order modules, functions, tables; entries keep source order
        // within each group.
        QCOMPARE(dump(pane.tree()), QStringLiteral("📦 模块引用\n"
                                                   "|  json [1]\n"
                                                   "📝 函数\n"
                                                   "|🌐 M.start [4]\n"
                                                   "|🔒 tick [6]\n"
                                                   "📋 表/变量\n"
                                                   "|  config [2]\n"
                                                   "|  t [8]"));
        // json, M.start, tick, config and t.
        QCOMPARE(pane.symbols().size(), 5);
    }

    void only_groups_with_entries()
    {
        CodeTreeWidget pane;
        pane.update_symbols(QStringLiteral("local function a()\nend\n"));
        QCOMPARE(dump(pane.tree()), QStringLiteral("📝 函数\n|🔒 a [1]"));
        pane.update_symbols(QStringLiteral("print(1)\n"));
        // A script with no symbols leaves no groups at all, not empty ones.
        QCOMPARE(pane.tree()->topLevelItemCount(), 0);
        pane.update_symbols(SAMPLE);
        pane.clear();
        QCOMPARE(pane.tree()->topLevelItemCount(), 0);
        QVERIFY(pane.symbols().isEmpty());
    }

    // Updates touch only what changed: entries keep their items, lines follow, a collapsed group
    // stays collapsed.
    void updates_keep_what_did_not_change()
    {
        CodeTreeWidget pane;
        pane.update_symbols(SAMPLE);
        QTreeWidget *tree = pane.tree();
        // Keeps item pointers to prove the update reuses them, and collapses the tables group to
        // prove it stays collapsed.
        QTreeWidgetItem *functions = tree->topLevelItem(1);
        QTreeWidgetItem *start = functions->child(0);
        QTreeWidgetItem *tick = functions->child(1);
        tree->topLevelItem(2)->setExpanded(false);

        pane.update_symbols(QStringLiteral("\n\nfunction added()\nend\n") + SAMPLE);
        QCOMPARE(dump(tree), QStringLiteral("📦 模块引用\n"
                                            "|  json [5]\n"
                                            "📝 函数\n"
                                            "|🌐 added [3]\n"
                                            "|🌐 M.start [8]\n"
                                            "|🔒 tick [10]\n"
                                            "📋 表/变量 (closed)\n"
                                            "|  config [6]\n"
                                            "|  t [12]"));
        QCOMPARE(functions->child(1), start);
        QCOMPARE(functions->child(2), tick);

        // Groups come and go in their fixed order.
        pane.update_symbols(QStringLiteral("t = {}\nlocal m = require 'm'\n"));
        QCOMPARE(dump(tree), QStringLiteral("📦 模块引用\n|  m [2]\n📋 表/变量 (closed)\n|  t [1]"));
        pane.update_symbols(QStringLiteral("function f()\nend\n") + SAMPLE);
        // The functions group returns at index 1, between modules and tables, and expanded.
        QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("📝 函数"));
        QVERIFY(tree->topLevelItem(1)->isExpanded());

        // A large change in the middle of a long group.
        QString many;
        for (int i = 0; i < 300; ++i)
            many += QStringLiteral("function f%1()\nend\n").arg(i);
        pane.update_symbols(many);
        QString fewer = many;
        fewer.replace(QRegularExpression(QStringLiteral("function f1[0-9][0-9]\\(")),
                      QStringLiteral("function g("));
        pane.update_symbols(fewer);
        QCOMPARE(tree->topLevelItem(0)->childCount(), 300);
        QCOMPARE(tree->topLevelItem(0)->child(150)->text(0), QStringLiteral("🌐 g"));
        QCOMPARE(tree->topLevelItem(0)->child(299)->text(0), QStringLiteral("🌐 f299"));
        // f299 is at 2 × 299 + 1 = 599, unchanged by the renames.
        QCOMPARE(tree->topLevelItem(0)->child(299)->data(0, Qt::UserRole).toInt(), 599);
    }

    void double_click_on_an_entry_asks_for_its_line()
    {
        CodeTreeWidget pane;
        pane.update_symbols(SAMPLE);
        QSignalSpy spy(&pane, &CodeTreeWidget::goto_line);
        QTreeWidget *tree = pane.tree();
        Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(1)->child(1), 0);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toInt(), 6);
        Q_EMIT tree->itemDoubleClicked(tree->topLevelItem(1), 0);
        QCOMPARE(spy.size(), 1);
    }

    void follows_the_editor_while_shown()
    {
        Following f(QStringLiteral("function a()\nend\n"));
        CodeTreeWidget *pane = f.pane;
        QsciScintilla *editor = f.editor;
        // The pane refreshes only after its delay, hence the QTRY wait.
        QTRY_COMPARE(dump(pane->tree()), QStringLiteral("📝 函数\n|🌐 a [1]"));

        // Typing inside a body leaves the outline as it is: the tree is not rebuilt.
        const QTreeWidgetItem *entry = pane->tree()->topLevelItem(0)->child(0);
        // The insert lands inside a's body. The outline is unchanged, so the item must be the same
        // object.
        editor->setCursorPosition(1, 0);
        editor->insert(QStringLiteral("  x = 1\n"));
        QTRY_VERIFY(!pane->is_refreshing());
        QCOMPARE(pane->tree()->topLevelItem(0)->child(0), entry);

        editor->append(QStringLiteral("function b()\nend\n"));
        QTRY_COMPARE(dump(pane->tree()), QStringLiteral("📝 函数\n|🌐 a [1]\n|🌐 b [4]"));

        // Hidden, it waits; shown again, it catches up.
        pane->hide();
        editor->append(QStringLiteral("local m = require 'm'\n"));
        // Waits past the delay with the pane hidden: no refresh starts and the count stays 2.
        // Showing the pane brings in the require as a third symbol.
        QTest::qWait(CodeTreeWidget::UPDATE_DELAY_MS + 100);
        QVERIFY(!pane->is_refreshing());
        QCOMPARE(pane->symbols().size(), 2);
        pane->show();
        QTRY_COMPARE(pane->symbols().size(), 3);

        // A deleted editor is let go.
        delete editor;
        pane->update_symbols(QString());
        QCOMPARE(pane->tree()->topLevelItemCount(), 0);
    }

    void long_documents_reach_the_tree()
    {
        QString text;
        // Every hundredth line is a function, giving 1000, the last f99900. The final
        // 100,000-character line has no newline.
        for (int i = 0; i < 100000; ++i)
            text += i % 100 == 0 ? QStringLiteral("function f%1()\n").arg(i)
                                 : QStringLiteral("x = %1\n").arg(i);
        text += QString(100000, QLatin1Char('y'));
        Following f(text);
        QTRY_COMPARE_WITH_TIMEOUT(f.pane->symbols().size(), 1000, 20000);
        QCOMPARE(f.pane->symbols().last().name, QStringLiteral("f99900"));
        QCOMPARE(f.pane->tree()->topLevelItem(0)->childCount(), 1000);
    }

    void restyles_on_theme_switch()
    {
        CodeTreeWidget pane;
        const QString before = pane.styleSheet();
        // The sheet carries the current theme's bg_secondary colour. Switching to the other theme
        // must rebuild it with that theme's literal colour.
        QVERIFY(before.contains(get_color(QStringLiteral("bg_secondary"))));
        skin_manager().set_theme(skin_manager().is_dark() ? QStringLiteral("light")
                                                          : QStringLiteral("dark"));
        QVERIFY(pane.styleSheet() != before);
        QVERIFY(pane.styleSheet().contains(skin_manager().is_dark() ? QStringLiteral("#2d2d2d")
                                                                    : QStringLiteral("#e8e8e8")));
    }
};

QTEST_MAIN(TestCodeTreeWidget)
#include "test_code_tree_widget.moc"
