/*
 * Tests the Sidebar: an activity bar of explorer, search and settings buttons that folds or
 * unfolds a stack holding an explorer panel and a search panel. Each test gets a freshly shown
 * Sidebar from init, after the stored workspace list file is deleted. initTestCase writes two
 * project folders, each with a main.lua, into one temporary directory. Tests drive the sidebar
 * through button clicks or its toggle methods, then check the current panel, the button check
 * states, the (visible, width) pairs of panel_toggled and the search panel's folder list. One
 * data-driven test paints tree rows through the item delegate to check that hover and selection do
 * not move the text.
 */
#include "common/test_support.h"
#include "core/workspace/workspace_list.h"
#include "ui/modules/sidebar/activity_bar.h"
#include "ui/modules/sidebar/file_explorer.h"
#include "ui/modules/sidebar/search_panel.h"
#include "ui/modules/sidebar/sidebar.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The leftmost column of a row, painted as the tree paints it, where anything stands out from
// the row's background: where its text begins.
int text_left(QTreeWidget *tree, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    // The image has the row's size, so column x of the image is column x of the row.
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    // Pixels the delegate leaves unpainted keep the colour the tree's own background would show.
    image.fill(tree->palette().color(QPalette::Base));
    QPainter painter(&image);
    tree->itemDelegate()->paint(&painter, option, index);
    painter.end();
    // The background is sampled near the right end of the row, past the short text. A hover or
    // selection fill therefore counts as background and is not mistaken for text.
    const QRgb background = image.pixel(image.width() - 2, image.height() / 2);
    // Columns form the outer loop, so the first hit is the leftmost column where any pixel differs
    // from the background by more than 40 grey levels.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 40)
                return x;
    // No pixel stood out, so the row shows no text.
    return -1;
}

} // namespace

class TestSidebar : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Built anew in init and destroyed in cleanup, so no panel state carries from one test to the
    // next.
    std::unique_ptr<Sidebar> m_sidebar;

    ActivityBar *bar() const { return m_sidebar->activity_bar(); }
    // Path of a project folder inside the temporary directory; initTestCase writes "one" and
    // "two".
    QString project(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Each main.lua holds a line naming its own project, so the two files differ.
        for (const char *name : {"one", "two"})
            QVERIFY(test_support::write_file(project(name) + "/main.lua",
                                             QByteArray("tap -- ") + name + "\n"));
    }

    void init()
    {
        // Deletes the stored workspace list before the sidebar is built, so projects added by one
        // test are not read back in the next.
        QFile::remove(workspace_list::file_path());
        m_sidebar = std::make_unique<Sidebar>();
        // Shown, so isVisible on the panels reflects the sidebar's own state and not a hidden
        // window.
        m_sidebar->show();
    }

    void cleanup() { m_sidebar.reset(); }

    void starts_folded_with_the_bar_alone()
    {
        QVERIFY(!m_sidebar->has_panels());
        QVERIFY(!m_sidebar->is_panel_visible());
        QVERIFY(!m_sidebar->panel_stack()->isVisible());
        QVERIFY(!bar()->explorer_button()->isChecked());
        QVERIFY(!bar()->search_button()->isChecked());
        // 50 is the width of the folded sidebar: the width panel_toggled reports when the panels
        // close.
        QCOMPARE(bar()->width(), 50);
        // The keys the window binds, as this platform writes them.
        QCOMPARE(bar()->explorer_button()->toolTip(), QStringLiteral("资源管理器 (Ctrl+Shift+E)"));
        QCOMPARE(bar()->search_button()->toolTip(), QStringLiteral("搜索 (Ctrl+Shift+F)"));
        QCOMPARE(bar()->settings_button()->toolTip(), QStringLiteral("设置 (Ctrl+,)"));
        QCOMPARE(bar()->explorer_button()->size(), QSize(50, 48));
    }

    void explorer_button_shows_and_hides()
    {
        // Each emission carries (visible, width): 270 when unfolded, 50 when only the bar remains.
        QSignalSpy toggled(m_sidebar.get(), &Sidebar::panel_toggled);
        QTest::mouseClick(bar()->explorer_button(), Qt::LeftButton);
        QVERIFY(m_sidebar->is_panel_visible());
        QCOMPARE(m_sidebar->panel_stack()->currentIndex(), Sidebar::PANEL_EXPLORER);
        QVERIFY(m_sidebar->explorer()->isVisible());
        QTest::mouseClick(bar()->explorer_button(), Qt::LeftButton);
        QVERIFY(!m_sidebar->panel_stack()->isVisible());
        QCOMPARE(toggled.size(), 2);
        QCOMPARE(toggled[0], (QVariantList{true, 270}));
        QCOMPARE(toggled[1], (QVariantList{false, 50}));
        // Once folded, the size hint shrinks back to the bar alone.
        QCOMPARE(m_sidebar->sizeHint().width(), 50);
    }

    void switching_panels_takes_one_click()
    {
        // Counts only the explorer button's own toggles, so it can show that switching panels does
        // not toggle the explorer off.
        QSignalSpy explorer_toggled(bar(), &ActivityBar::explorer_toggled);
        QSignalSpy panel(m_sidebar.get(), &Sidebar::panel_toggled);
        QTest::mouseClick(bar()->explorer_button(), Qt::LeftButton);
        QTest::mouseClick(bar()->search_button(), Qt::LeftButton);
        QVERIFY(!bar()->explorer_button()->isChecked());
        QVERIFY(bar()->search_button()->isChecked());
        // One emission only, from the first click; the move to search does not report the explorer
        // as switched off.
        QCOMPARE(explorer_toggled.size(), 1);
        QCOMPARE(m_sidebar->current_panel(), Sidebar::PANEL_SEARCH);
        QVERIFY(m_sidebar->search_panel()->isVisible());
        QCOMPARE(panel.size(), 2);
        // The second panel_toggled still says (true, 270), because the panels stay unfolded while
        // they switch.
        QCOMPARE(panel.last(), (QVariantList{true, 270}));

        // From search, toggle_explorer switches straight back, and a second call folds everything.
        m_sidebar->toggle_explorer();
        QVERIFY(bar()->explorer_button()->isChecked());
        QVERIFY(!bar()->search_button()->isChecked());
        m_sidebar->toggle_explorer();
        QVERIFY(!m_sidebar->is_panel_visible());
    }

    void adding_a_project_unfolds_the_explorer()
    {
        // Adding a project opens the explorer and also hands the folder to the search panel.
        m_sidebar->add_workspace(project("one"));
        QVERIFY(m_sidebar->is_panel_visible());
        QCOMPARE(m_sidebar->current_panel(), Sidebar::PANEL_EXPLORER);
        QCOMPARE(m_sidebar->search_panel()->folders(), QStringList{project("one")});

        // With the search showing, a new project leaves it there.
        m_sidebar->toggle_search();
        m_sidebar->add_workspace(project("two"));
        QCOMPARE(m_sidebar->current_panel(), Sidebar::PANEL_SEARCH);
        QCOMPARE(m_sidebar->search_panel()->folders(),
                 (QStringList{project("one"), project("two")}));
    }

    void search_button_searches_every_project_in_order()
    {
        // Projects go to the explorer directly, in the order two then one, and the search panel
        // gets an unrelated folder.
        m_sidebar->explorer()->add_workspace(project("two"));
        m_sidebar->explorer()->add_workspace(project("one"));
        m_sidebar->search_panel()->set_folders({"/elsewhere"});
        m_sidebar->activateWindow();
        // The search button replaces the search folders with the explorer's projects, in the
        // explorer's order rather than by name.
        QTest::mouseClick(bar()->search_button(), Qt::LeftButton);
        QCOMPARE(m_sidebar->search_panel()->folders(),
                 (QStringList{project("two"), project("one")}));
        // Focus moves to the search field only after the window becomes active, so the check
        // retries until it does.
        QTRY_VERIFY(m_sidebar->search_panel()->search_field()->hasFocus());
    }

    void show_search_keeps_the_given_folders()
    {
        m_sidebar->explorer()->add_workspace(project("one"));
        m_sidebar->explorer()->add_workspace(project("two"));
        m_sidebar->search_panel()->set_folders({project("two")});
        // Unlike the search button, show_search keeps whatever folders the search panel already
        // has.
        m_sidebar->show_search();
        QVERIFY(m_sidebar->is_panel_visible());
        QCOMPARE(m_sidebar->current_panel(), Sidebar::PANEL_SEARCH);
        QCOMPARE(m_sidebar->search_panel()->folders(), QStringList{project("two")});
        // Shown already: the folders change, the panel stays.
        m_sidebar->search_panel()->set_folders({project("one")});
        m_sidebar->show_search();
        QVERIFY(bar()->search_button()->isChecked());
        QCOMPARE(m_sidebar->search_panel()->folders(), QStringList{project("one")});
    }

    void search_close_button_folds()
    {
        m_sidebar->toggle_search();
        // Emitted the way the panel's close control would emit it; the sidebar must fold and
        // uncheck the search button.
        Q_EMIT m_sidebar->search_panel()->close_requested();
        QVERIFY(!bar()->search_button()->isChecked());
        QVERIFY(!m_sidebar->is_panel_visible());
    }

    // A row's text sits where it sat when the pointer moves onto the row or the row is selected,
    // in the explorer and in the search results alike.
    void row_text_stays_put_under_the_pointer_data()
    {
        // One row for each tree object name with each of the hover and selection states.
        QTest::addColumn<QString>("tree_name");
        QTest::addColumn<int>("state");
        for (const char *tree : {"ExplorerTree", "SearchResults"}) {
            QTest::addRow("%s hovered", tree) << QString::fromLatin1(tree) << int(QStyle::State_MouseOver);
            QTest::addRow("%s selected", tree) << QString::fromLatin1(tree) << int(QStyle::State_Selected);
        }
    }

    void row_text_stays_put_under_the_pointer()
    {
        QFETCH(QString, tree_name);
        QFETCH(int, state);
        // The panels are built when first shown.
        QTest::mouseClick(bar()->explorer_button(), Qt::LeftButton);
        QTest::mouseClick(bar()->search_button(), Qt::LeftButton);
        auto *tree = m_sidebar->findChild<QTreeWidget *>(tree_name);
        QVERIFY(tree);
        tree->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("main.lua")}));
        const QModelIndex index = tree->model()->index(0, 0);
        // The plain option is a 240 by 22 row that is enabled and active; the marked copy adds
        // only the state under test.
        QStyleOptionViewItem plain;
        plain.initFrom(tree);
        plain.widget = tree;
        plain.rect = QRect(0, 0, 240, 22);
        plain.state = QStyle::State_Enabled | QStyle::State_Active;
        QStyleOptionViewItem marked = plain;
        marked.state |= QStyle::StateFlag(state);
        // The leftmost painted column must be the same with and without the state.
        QCOMPARE(text_left(tree, marked, index), text_left(tree, plain, index));
    }

    void requests_are_relayed()
    {
        // The explorer holds a project before its signals are emitted.
        m_sidebar->add_workspace(project("one"));
        QSignalSpy file(m_sidebar.get(), &Sidebar::file_selected);
        QSignalSpy result(m_sidebar.get(), &Sidebar::search_result_selected);
        QSignalSpy preview(m_sidebar.get(), &Sidebar::file_preview);
        QSignalSpy folder(m_sidebar.get(), &Sidebar::open_folder_clicked);
        QSignalSpy find(m_sidebar.get(), &Sidebar::find_in_folder_requested);
        QSignalSpy settings(m_sidebar.get(), &Sidebar::settings_clicked);

        // Each child signal must come out of the Sidebar once, with the same arguments, e.g.
        // file_selected("/y.lua", 42) from the search panel becomes
        // search_result_selected("/y.lua", 42).
        Q_EMIT m_sidebar->explorer()->file_selected("/x.lua");
        Q_EMIT m_sidebar->explorer()->open_folder_clicked();
        Q_EMIT m_sidebar->explorer()->find_in_folder_requested(project("one"));
        Q_EMIT m_sidebar->search_panel()->file_selected("/y.lua", 42);
        Q_EMIT m_sidebar->search_panel()->file_preview("/y.lua", 41);
        QTest::mouseClick(bar()->settings_button(), Qt::LeftButton);

        QCOMPARE(file.value(0), QVariantList{"/x.lua"});
        QCOMPARE(folder.size(), 1);
        QCOMPARE(find.value(0), QVariantList{project("one")});
        QCOMPARE(result.value(0), (QVariantList{"/y.lua", 42}));
        QCOMPARE(preview.value(0), (QVariantList{"/y.lua", 41}));
        QCOMPARE(settings.size(), 1);
    }
};

// Runs every private slot in order, with init before and cleanup after each test.
QTEST_MAIN(TestSidebar)
#include "test_sidebar.moc"
