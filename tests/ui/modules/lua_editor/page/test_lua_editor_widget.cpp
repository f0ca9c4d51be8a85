/*
 * Exercises LuaEditorWidget as a whole page: its defaults, loading and saving with the
 * file_path_changed and modification_changed signals, and failed loads and saves that must leave
 * text, path and disk untouched. It also covers two pages sharing one document and one undo
 * history, and how the page's scroll bar, outline pane and minimap are wired to the inner editor.
 * Each test builds its own page, and files go into one temporary directory kept for the whole run.
 * Tests that compare scroll ranges or visibility show the page and wait for it to be exposed
 * first.
 */
#include "common/bad_files.h"
#include "common/test_support.h"
#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/lua_editor/minimap.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using bad_files::file_bytes;
using bad_files::write_bytes;

namespace {

// Builds count lines of the form 'local vN = N', each ending in a newline; the one argument fills
// both %1 places, so numbered_lines(2) gives 'local v1 = 1\nlocal v2 = 2\n'. It is used to make
// text long enough to scroll.
QString numbered_lines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("local v%1 = %1\n").arg(i);
    return text;
}

} // namespace

class TestLuaEditorWidget : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Resolves a name inside the temporary directory, which lives as long as the test object, so
    // each test picks its own file names and never reads another test's leftovers.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Runs once before any test; if the temporary directory is not valid, the whole run stops here
    // instead of letting later tests write to unusable paths.
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    void fresh_page()
    {
        LuaEditorWidget page;
        QVERIFY(page.file_path().isEmpty());
        QVERIFY(!page.is_modified());
        QVERIFY(!page.is_shared_document());
        QVERIFY(!page.code_tree_visible());
        QVERIFY(page.findChildren<CodeTreeWidget *>().isEmpty()); // built when first asked for
        // Calling code_tree() creates the pane, so this check must come after the findChildren
        // one; a pane made on demand starts hidden.
        QVERIFY(page.code_tree()->isHidden());
        QVERIFY(page.minimap_visible());
        // The minimap is bound to this page's own editor from the start.
        QCOMPARE(page.minimap()->editor(), page.editor());
        // The page's own bar stands in for the editor's.
        QCOMPARE(page.editor()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void load_and_save()
    {
        const QString file = path(QStringLiteral("main.lua"));
        QVERIFY(write_bytes(file, "print(1)\n"));
        LuaEditorWidget page;
        // The spy is made before the load, so the single emission from loading is counted.
        QSignalSpy paths(&page, &LuaEditorWidget::file_path_changed);
        QVERIFY(page.load_file(file));
        QCOMPARE(page.file_path(), file);
        QCOMPARE(paths.size(), 1);
        QCOMPARE(page.get_content(), QStringLiteral("print(1)\n"));

        // Inserting at the very start of the text marks the document modified.
        page.editor()->insertAt(QStringLiteral("-- a\n"), 0, 0);
        QVERIFY(page.is_modified());
        QVERIFY(page.save_file());
        QVERIFY(!page.is_modified());
        QCOMPARE(file_bytes(file), QByteArray("-- a\nprint(1)\n"));
        // Saving to the same path still emits file_path_changed, which makes two emissions in all.
        QCOMPARE(paths.size(), 2);

        const QString other = path(QStringLiteral("other.lua"));
        // Save-as: the page takes the new path and passes it as the signal's argument.
        QVERIFY(page.save_file(other));
        QCOMPARE(page.file_path(), other);
        QCOMPARE(paths.last().at(0).toString(), other);
    }

    void failures_leave_the_page_as_it_was()
    {
        const QString file = path(QStringLiteral("kept.lua"));
        QVERIFY(write_bytes(file, "x = 1\n"));
        LuaEditorWidget page;
        QVERIFY(page.load_file(file));
        page.set_text(QStringLiteral("changed"));
        // The spy is made after the successful load, so any emission it sees comes from the
        // failing calls below.
        QSignalSpy paths(&page, &LuaEditorWidget::file_path_changed);

        // Loading a file that does not exist fails, and the changed text must not be replaced.
        QVERIFY(!page.load_file(path(QStringLiteral("missing.lua"))));
        // A folder that went away, and a "folder" that is a file: root cannot write there either.
        QVERIFY(!page.save_file(path(QStringLiteral("gone/x.lua"))));
        // A failed save leaves a non-empty error message for the caller to show.
        QVERIFY(!page.last_save_error().isEmpty());
        QVERIFY(!page.save_file(file + QStringLiteral("/x.lua")));

        // After all three failures the page still holds the unsaved text, the old path and its
        // modified flag, no path change was announced, and the file on disk keeps its first
        // contents.
        QCOMPARE(page.get_text(), QStringLiteral("changed"));
        QCOMPARE(page.file_path(), file);
        QVERIFY(page.is_modified());
        QVERIFY(paths.isEmpty());
        QCOMPARE(file_bytes(file), QByteArray("x = 1\n"));
    }

    void untitled_page_cannot_save_without_a_path()
    {
        LuaEditorWidget page;
        page.set_text(QStringLiteral("x"));
        QSignalSpy paths(&page, &LuaEditorWidget::file_path_changed);
        // With no path, save_file() without an argument fails, announces nothing and keeps the
        // page modified.
        QVERIFY(!page.save_file());
        QVERIFY(paths.isEmpty());
        QVERIFY(page.is_modified());
    }

    void shared_view_edits_and_saves_one_document()
    {
        const QString file = path(QStringLiteral("shared.lua"));
        QVERIFY(write_bytes(file, "a = 1\n"));
        LuaEditorWidget source;
        QVERIFY(source.load_file(file));
        LuaEditorWidget view;
        QSignalSpy view_paths(&view, &LuaEditorWidget::file_path_changed);
        QSignalSpy source_modified(&source, &LuaEditorWidget::modification_changed);
        QSignalSpy view_modified(&view, &LuaEditorWidget::modification_changed);
        // The view adopts the source's document and path; only the view reports being the shared
        // copy, and the path change is announced once, on the view.
        view.share_document_from(&source);
        QVERIFY(view.is_shared_document());
        QVERIFY(!source.is_shared_document());
        QCOMPARE(view.file_path(), file);
        QCOMPARE(view_paths.size(), 1);
        // The path lives on the page, not on the view's inner editor.
        QVERIFY(view.editor()->file_path().isEmpty());
        QVERIFY(source.document_shown_elsewhere() && view.document_shown_elsewhere());

        // Inserting at the start of the empty second editor line goes through the view, and the
        // source sees it because there is one document.
        view.editor()->insertAt(QStringLiteral("b = 2\n"), 1, 0);
        QCOMPARE(source.get_text(), QStringLiteral("a = 1\nb = 2\n"));
        QVERIFY(source.is_modified() && view.is_modified());
        // Each page announces the modification once, although only the view was edited.
        QCOMPARE(source_modified.size(), 1);
        QCOMPARE(view_modified.size(), 1);

        // The view saves to the source's file, and that clears both.
        QVERIFY(view.save_file());
        QCOMPARE(file_bytes(file), QByteArray("a = 1\nb = 2\n"));
        QVERIFY(!source.is_modified() && !view.is_modified());
        // The last signal on the source carries false, the cleared state.
        QCOMPARE(source_modified.last().at(0).toBool(), false);

        // One undo history: undoing in the source takes back the view's edit.
        view.editor()->insertAt(QStringLiteral("c"), 0, 0);
        // Undo in the source removes the 'c' typed through the view.
        source.editor()->undo();
        QCOMPARE(view.get_text(), QStringLiteral("a = 1\nb = 2\n"));
    }

    void a_discarded_view_no_longer_counts()
    {
        LuaEditorWidget source;
        // Made on the heap because the test expects discard() to destroy it.
        auto *view = new LuaEditorWidget;
        view->share_document_from(&source);
        QVERIFY(source.document_shown_elsewhere());
        // QPointer turns null once the view is destroyed, which lets the test see the deletion.
        QPointer<LuaEditorWidget> watch(view);
        view->discard();
        // The source stops counting the view at once, before the view itself is gone.
        QVERIFY(!source.document_shown_elsewhere());
        // Deletion is not immediate, so the test waits for it.
        QTRY_VERIFY(!watch);
        // The text stays with the page left.
        source.set_text(QStringLiteral("still here"));
        QCOMPARE(source.get_text(), QStringLiteral("still here"));
    }

    void scroll_bar_mirrors_the_editor()
    {
        LuaEditorWidget page;
        page.resize(600, 300);
        page.set_text(numbered_lines(400));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QScrollBar *bar = page.scroll_bar();
        QScrollBar *own = page.editor()->verticalScrollBar();
        // With 400 lines in a 300-pixel-high page the range passes 300 once layout has run, hence
        // the wait.
        QTRY_VERIFY(bar->maximum() > 300);
        QCOMPARE(bar->maximum(), own->maximum());
        QCOMPARE(bar->pageStep(), own->pageStep());

        // The page's bar scrolls the editor.
        bar->setValue(120);
        // Moving the page's bar scrolls the editor at once.
        QCOMPARE(page.editor()->firstVisibleLine(), 120);

        // The editor scrolled by its own means (the caret, a jump) moves the page's bar.
        page.editor()->setFirstVisibleLine(7);
        // The reverse direction is not checked at once: the test waits for the page's bar to catch
        // up.
        QTRY_COMPARE(bar->value(), 7);
        page.editor()->setCursorPosition(390, 0);
        page.editor()->ensureLineVisible(390);
        // Moving the caret near the end and making it visible scrolls the editor; the page's bar
        // must settle on the editor's own value, beyond 300.
        QTRY_COMPARE(bar->value(), own->value());
        QVERIFY(bar->value() > 300);

        // The range follows added lines.
        const int before = bar->maximum();
        page.editor()->append(numbered_lines(200));
        QTRY_COMPARE(bar->maximum(), own->maximum());
        // Two hundred more lines must raise the maximum by at least 200.
        QVERIFY(bar->maximum() >= before + 200);
    }

    void outline_pane_shows_and_jumps()
    {
        LuaEditorWidget page;
        page.resize(800, 400);
        page.set_text(QStringLiteral("local x = 1\n\nfunction go()\nend\n"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The first toggle builds the pane and shows it.
        page.toggle_code_tree();
        QVERIFY(page.code_tree_visible());
        QVERIFY(page.code_tree()->isVisible());
        // Only the function counts as a symbol here; the local is not listed, and symbol lines are
        // one-based.
        QCOMPARE(page.code_tree()->symbols().size(), 1);
        QCOMPARE(page.code_tree()->symbols().first().line, 3);

        page.editor()->setCursorPosition(1, 0);
        Q_EMIT page.code_tree()->goto_line(3);
        int line = -1, index = -1;
        page.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        QCOMPARE(index, 0);
        QTRY_VERIFY(page.editor()->hasFocus());
        Q_EMIT page.code_tree()->goto_line(1);
        page.editor()->getCursorPosition(&line, &index);
        QCOMPARE(line, 0);
        QCOMPARE(index, 0);

        page.toggle_code_tree();
        QVERIFY(!page.code_tree_visible());
        // A second toggle hides the pane again.
        QVERIFY(page.code_tree()->isHidden());
    }

    void minimap_toggles_and_scrolls()
    {
        LuaEditorWidget page;
        page.resize(600, 300);
        page.set_text(numbered_lines(300));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // A scroll request from the minimap sets the editor's first visible line directly.
        Q_EMIT page.minimap()->scroll_requested(150);
        QCOMPARE(page.editor()->firstVisibleLine(), 150);
        page.toggle_minimap();
        QVERIFY(!page.minimap_visible());
        // show_minimap() brings the minimap back after toggle_minimap() hid it.
        page.show_minimap();
        QVERIFY(page.minimap_visible());
    }
};

QTEST_MAIN(TestLuaEditorWidget)
#include "test_lua_editor_widget.moc"
