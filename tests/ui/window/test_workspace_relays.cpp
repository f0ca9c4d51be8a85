/*
 * Checks, through a shown MainWindow, that the sidebar's signals reach the window by way of
 * WorkspaceRelays. Explorer double-clicks and search hits must become lua_file_requested, and
 * folder choosing must go through a replaceable chooser. Settings must open from buttons and keys,
 * and the panel shortcuts must show and focus their panel. Each test gets a fresh window over a
 * cleared config with no saved workspace list: init builds it and cleanup destroys it, while
 * initTestCase writes two small projects into a temporary directory once. close_next_dialog
 * catches modal dialogs and must be armed before the click or key that opens them.
 */
#include "common/test_support.h"
#include "core/config.h"
#include "core/recent_files.h"
#include "core/workspace/workspace_list.h"
#include "ui/main_window.h"
#include "ui/modules/dialogs/settings_dialog.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/sidebar/activity_bar.h"
#include "ui/modules/sidebar/file_explorer.h"
#include "ui/modules/sidebar/search_panel.h"
#include "ui/modules/sidebar/sidebar.h"
#include "ui/toolbar/main_toolbar.h"
#include "ui/window/workspace_relays.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

using test_support::read_file;
using test_support::write_file;

// Closes the next modal dialog once it shows and reports its class name.
void close_next_dialog(QString *seen)
{
    // The lambda waits for the next event-loop pass, so it can be queued before the click or key
    // that opens the dialog and run once events are processed.
    QTimer::singleShot(0, [seen] {
        QWidget *dialog = QApplication::activeModalWidget();
        // While no modal widget exists yet, the function queues itself again and keeps polling on
        // each pass until one appears.
        if (!dialog) {
            close_next_dialog(seen);
            return;
        }
        *seen = QString::fromLatin1(dialog->metaObject()->className());
        dialog->close();
    });
}

} // namespace

class TestWorkspaceRelays : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Owned through unique_ptr so that cleanup can destroy the window before the next test's init
    // builds another.
    std::unique_ptr<MainWindow> m_window;

    Sidebar *sidebar() const { return m_window->sidebar(); }
    WorkspaceRelays *relays() const { return m_window->workspace_relays(); }
    // Paths under the temporary directory, e.g. project("one") is the directory "one" inside it,
    // where initTestCase wrote main.lua.
    QString project(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // Both projects contain "tap" in main.lua, so a search for it can only tell the projects
        // apart by the folders the search is limited to.
        write_file(project("one") + "/main.lua", "local a = 1\ntap(1)\n");
        write_file(project("two") + "/main.lua", "tap(2)\n");
    }

    void init()
    {
        // Clearing config and deleting the saved workspace list means every window starts with no
        // projects; the last two tests write that list themselves before building their own
        // window.
        config().clear();
        QFile::remove(workspace_list::file_path());
        m_window = std::make_unique<MainWindow>();
        // Shown so that visibility, size and focus checks see a real layout.
        m_window->show();
    }

    void cleanup() { m_window.reset(); }

    // The window's own button rules must not undo the sidebar's fixed button sizes.
    void the_sidebar_replaces_the_placeholder()
    {
        QVERIFY(sidebar());
        QVERIFY(sidebar()->isVisible());
        QCOMPARE(sidebar()->width(), 50);
        QCOMPARE(sidebar()->activity_bar()->explorer_button()->size(), QSize(50, 48));
        QCOMPARE(sidebar()->activity_bar()->settings_button()->size(), QSize(50, 48));
        // At the window's smallest width the picker's columns leave the sidebar less room.
        m_window->resize(1600, 900);
        sidebar()->toggle_search();
        // QTRY_ polls because the width change may only land after events are processed.
        QTRY_COMPARE(sidebar()->width(), 270);
        QCOMPARE(sidebar()->search_panel()->case_button()->size(), QSize(28, 24));
    }

    void explorer_files_open_in_the_editor()
    {
        // The spy records each relayed request as a list holding the file path and the line.
        QSignalSpy opened(relays(), &WorkspaceRelays::lua_file_requested);
        sidebar()->add_workspace(project("one"));
        QTreeWidgetItem *node = sidebar()->explorer()->project_item(project("one"));
        node->setExpanded(true);
        Q_EMIT sidebar()->explorer()->tree()->itemDoubleClicked(node->child(0), 0);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0], (QVariantList{project("one") + "/main.lua", 0}));
        // The left panel opened it; files from the explorer stay off the recent list.
        QVERIFY(m_window->left_panel());
        LuaEditorWidget *page = m_window->left_panel()->current_editor();
        QVERIFY(page);
        QCOMPARE(page->file_path(), project("one") + "/main.lua");
        QVERIFY(recent_files::load().isEmpty());
    }

    void search_results_open_at_their_line()
    {
        QSignalSpy opened(relays(), &WorkspaceRelays::lua_file_requested);
        // Only this first request is relayed: the next one names a file that does not exist on
        // disk, and a preview does not open the file either, so the count stays at one.
        Q_EMIT sidebar()->search_panel()->file_selected(project("one") + "/main.lua", 42);
        QCOMPARE(opened.value(0), (QVariantList{project("one") + "/main.lua", 42}));
        Q_EMIT sidebar()->search_panel()->file_selected(project("one") + "/gone.lua", 3);
        Q_EMIT sidebar()->search_panel()->file_preview(project("one") + "/main.lua", 2);
        QCOMPARE(opened.size(), 1);
    }

    void add_folder_asks_for_a_folder()
    {
        // The chooser first returns an empty string, as a cancelled choice would, then project
        // two; takeFirst hands the answers out in that order, one per click.
        QStringList answers = {QString(), project("two")};
        relays()->set_folder_chooser([&answers] { return answers.takeFirst(); });
        Q_EMIT sidebar()->explorer()->open_folder_clicked();
        // An empty answer adds nothing and leaves the panel folded.
        QVERIFY(sidebar()->explorer()->project_paths().isEmpty());
        QVERIFY(!sidebar()->is_panel_visible());
        Q_EMIT sidebar()->explorer()->open_folder_clicked();
        QCOMPARE(sidebar()->explorer()->project_paths(), QStringList{project("two")});
        QVERIFY(sidebar()->is_panel_visible());
    }

    void find_in_project_searches_that_project_alone()
    {
        sidebar()->add_workspace(project("one"));
        sidebar()->add_workspace(project("two"));
        // Folds the explorer panel, so the request below must also unfold the sidebar.
        sidebar()->toggle_explorer();
        QVERIFY(!sidebar()->is_panel_visible());
        Q_EMIT sidebar()->explorer()->find_in_folder_requested(project("two"));
        QVERIFY(sidebar()->is_panel_visible());
        QCOMPARE(sidebar()->current_panel(), Sidebar::PANEL_SEARCH);
        SearchPanel *search = sidebar()->search_panel();
        QCOMPARE(search->folders(), QStringList{project("two")});
        search->search_field()->setText("tap");
        // Return starts the search; QTRY_ waits for it to finish before the results are read.
        QTest::keyClick(search->search_field(), Qt::Key_Return);
        QTRY_VERIFY(!search->is_searching());
        // Only project two's file comes back, although project one's main.lua also contains "tap".
        QCOMPARE(search->results().keys(), QStringList{project("two") + "/main.lua"});
    }

    void settings_open_from_the_toolbar_and_the_sidebar()
    {
        QString seen;
        // Armed before the click, because the dialog opens during it.
        close_next_dialog(&seen);
        QPushButton *toolbar_settings = nullptr;
        // The toolbar button is found by its text; if several share it, the last match wins.
        for (QPushButton *b : m_window->toolbar()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("设置"))
                toolbar_settings = b;
        QVERIFY(toolbar_settings);
        QTest::mouseClick(toolbar_settings, Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("SettingsDialog"));

        // Cleared and armed again, so the second check cannot pass on the name left by the first
        // dialog.
        seen.clear();
        close_next_dialog(&seen);
        QTest::mouseClick(sidebar()->activity_bar()->settings_button(), Qt::LeftButton);
        QCOMPARE(seen, QStringLiteral("SettingsDialog"));
    }

    // Whatever the sidebar showed, the keys end with their panel shown and the keyboard in it;
    // pressing again keeps it so.
    void panel_keys_show_and_focus_their_panel_data()
    {
        // Five starting states times two keys give ten rows, each named like "search, folded".
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        for (const char *before : {"folded", "sidebar hidden", "explorer shown", "search shown",
                                   "hidden with search shown"}) {
            QTest::addRow("search, %s", before) << QString::fromLatin1(before) << int(Qt::Key_F);
            QTest::addRow("explorer, %s", before) << QString::fromLatin1(before) << int(Qt::Key_E);
        }
    }

    void panel_keys_show_and_focus_their_panel()
    {
        QFETCH(QString, before);
        QFETCH(int, key);
        // Shortcuts reach the window only while it is active, so the test waits for activation
        // first.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        sidebar()->add_workspace(project("one"));
        // Each state starts from the same project: "folded" and "sidebar hidden" fold the
        // explorer, any "search shown" state opens search, and any state containing "hidden" then
        // hides the whole sidebar with Ctrl+B.
        if (before == "folded" || before == "sidebar hidden")
            sidebar()->toggle_explorer();
        if (before.contains("search shown"))
            sidebar()->toggle_search();
        if (before.contains("hidden")) {
            QTest::keyClick(m_window.get(), Qt::Key_B, Qt::ControlModifier);
            QVERIFY(!sidebar()->isVisible());
        }
        const bool search = key == Qt::Key_F;
        // Pressing twice checks that a key whose panel is already shown does not toggle it back
        // off.
        for (int press = 0; press < 2; ++press) {
            QTest::keyClick(m_window.get(), Qt::Key(key), Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(sidebar()->isVisible());
            QVERIFY(sidebar()->is_panel_visible());
            QCOMPARE(sidebar()->current_panel(),
                     search ? Sidebar::PANEL_SEARCH : Sidebar::PANEL_EXPLORER);
            QWidget *focus = search ? static_cast<QWidget *>(sidebar()->search_panel()->search_field())
                                    : sidebar()->explorer()->tree();
            QVERIFY(focus->isVisible());
            // Focus may move after the key event is handled, so it is polled.
            QTRY_COMPARE(QApplication::focusWidget(), focus);
        }
        // A search key keeps the folders of every project.
        if (search)
            QCOMPARE(sidebar()->search_panel()->folders(), QStringList{project("one")});
    }

    void settings_key_opens_the_settings()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QString seen;
        close_next_dialog(&seen);
        QTest::keyClick(m_window.get(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(seen, QStringLiteral("SettingsDialog"));
    }

    void panels_are_built_on_first_use()
    {
        write_file(workspace_list::file_path(),
                   "{\"workspaces\": [\"" + project("one").toUtf8() + "\"]}");
        // A staged startup finishes after show, so is_startup_complete is polled; no panels exist
        // until the first click on the explorer button.
        MainWindow staged(nullptr, MainWindow::Startup::Staged);
        staged.show();
        QTRY_VERIFY(staged.is_startup_complete());
        QVERIFY(!staged.sidebar()->has_panels());
        QTest::mouseClick(staged.sidebar()->activity_bar()->explorer_button(), Qt::LeftButton);
        QVERIFY(staged.sidebar()->has_panels());
        QVERIFY(staged.sidebar()->explorer()->isVisible());
        QCOMPARE(staged.sidebar()->explorer()->project_paths(), QStringList{project("one")});
    }

    void saved_projects_leave_the_sidebar_folded()
    {
        write_file(workspace_list::file_path(),
                   "{\"workspaces\": [\"" + project("one").toUtf8() + "\"]}");
        MainWindow window;
        // A default window reads the saved list while it is built: project one is in the explorer
        // before any event processing, yet the panel stays folded.
        QCOMPARE(window.sidebar()->explorer()->project_paths(), QStringList{project("one")});
        QVERIFY(!window.sidebar()->is_panel_visible());
    }
};

QTEST_MAIN(TestWorkspaceRelays)
#include "test_workspace_relays.moc"
