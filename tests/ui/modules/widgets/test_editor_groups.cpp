/*
 * Tests SplitEditorContainer and its EditorGroup columns in a real, shown window. It covers
 * opening files, tab titles, splitting into views that share a document, each group's more menu,
 * closing tabs and groups when changes are unsaved, activating a group through focus, and
 * scrolling sideways. Each test builds its own Area, so groups and pages never carry over from one
 * test to the next. The files all live in one QTemporaryDir that lasts the whole run. The save and
 * open dialogs are replaced once by a chooser that records titles and returns m_dialog_answer, and
 * message boxes are answered ahead of time through modal_answer, whose returned list records each
 * box seen.
 */
#include "../../../core/platform/fake_platform_services.h"
#include "common/bad_files.h"
#include "common/modal_answer.h"
#include "common/test_support.h"
#include "core/platform/platform.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/code_tree_widget.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/editor_group.h"
#include "ui/modules/widgets/scrollable_tab_bar.h"
#include "ui/modules/widgets/script_file_dialogs.h"
#include "ui/modules/widgets/split_editor_container.h"
#include "ui/modules/widgets/tab_button.h"

#include <QFontMetrics>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using bad_files::file_bytes;
using bad_files::write_bytes;

namespace {

// The editor area in a shown window, as the left panel holds it.
struct Area
{
    // The window owns everything: the container is created without a parent and becomes the
    // window's child when the layout adds it, so deleting the window deletes the container.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SplitEditorContainer *editors = new SplitEditorContainer;

    // Showing the window and waiting until it is exposed matters because the tests rely on real
    // focus, visibility, popup placement and laid-out widths.
    Area()
    {
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(editors);
        // A roomy default size; the tests that need a narrow area resize the window themselves.
        window->resize(1200, 600);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Groups are indexed left to right as the container lists them, and the index must be in
    // range.
    EditorGroup *group(int i) const { return editors->groups().at(i); }
};

// Collects the titles in tab order, including any modified marker, so whole rows of tabs can be
// compared in one check.
QStringList tab_texts(const EditorGroup *group)
{
    QStringList texts;
    for (int i = 0; i < group->count(); ++i)
        texts << group->tabs()->tabText(i);
    return texts;
}

// Renders a menu as comparable strings: a separator becomes "-", any shortcut after a tab
// character is cut off, and a disabled action gets " (off)". For example, a disabled
// "Split\tCtrl+\\" becomes "Split (off)".
QStringList menu_texts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-")
                                   : a->text().section(QLatin1Char('\t'), 0, 0) +
                                         (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return texts;
}

// The editor is focused first, as a user would click into it, and keyClicks then sends the text
// through the editor's normal key handling, which marks the page modified.
void type_text(LuaEditor *editor, const QString &text)
{
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

} // namespace

class TestEditorGroups : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_dialogs; // the save and open dialogs asked for, by title
    // The path the fake chooser returns. It stays empty unless a test sets it, and an empty answer
    // acts as a cancelled dialog.
    QString m_dialog_answer;

    // Writes the content into the shared temporary directory and returns the full path. A repeated
    // name overwrites the earlier file, and the default content is what
    // opening_a_file_twice_selects_its_tab checks against.
    QString file(const QString &name, const QByteArray &content = "print(1)\n")
    {
        const QString path = m_dir.filePath(name);
        write_bytes(path, content);
        return path;
    }

private Q_SLOTS:
    // Runs once, before any test. The chooser lambda captures this, which lives for the whole run,
    // and it ignores the dialog kind and the starting directory.
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
        script_file_dialogs::set_chooser(
            [this](script_file_dialogs::Kind, const QString &title, const QString &) {
                m_dialogs << title;
                return m_dialog_answer;
            });
    }
    // Runs before every test function and every data row, so a dialog title or answer from one
    // case cannot leak into the next.
    void init()
    {
        m_dialogs.clear();
        m_dialog_answer.clear();
    }

    // The container's facade calls (count, currentIndex, current_editor) report on the active
    // group, and they give 0, -1 and null when it has no page. A single group can be split but not
    // closed.
    void starts_with_one_empty_group()
    {
        Area a;
        QCOMPARE(a.editors->group_count(), 1);
        QVERIFY(a.editors->active_group()->is_empty());
        QVERIFY(!a.editors->current_editor());
        QCOMPARE(a.editors->count(), 0);
        QCOMPARE(a.editors->currentIndex(), -1);
        QVERIFY(a.editors->can_split() && !a.editors->can_close_group());
    }

    void opening_a_file_twice_selects_its_tab()
    {
        Area a;
        const QString one = file(QStringLiteral("one.lua"));
        const QString two = file(QStringLiteral("two.lua"));
        // file_opened fires only when a new page is added: re-opening an already open file just
        // selects its tab, so three calls give two signals.
        QSignalSpy opened(a.editors, &SplitEditorContainer::file_opened);
        QVERIFY(a.editors->open_file(one));
        QVERIFY(a.editors->open_file(two));
        QCOMPARE(tab_texts(a.group(0)), (QStringList{"one.lua", "two.lua"}));
        QCOMPARE(a.editors->currentIndex(), 1);
        QVERIFY(a.editors->open_file(one));
        QCOMPARE(a.editors->count(), 2);
        QCOMPARE(a.editors->currentIndex(), 0);
        QCOMPARE(opened.size(), 2);

        // In another group the same file gets a page of its own, with a document of its own.
        a.editors->new_editor();
        EditorGroup *second = a.editors->split_right();
        QVERIFY(second->open_file(one));
        QCOMPARE(tab_texts(second), (QStringList{"未命名", "one.lua"}));
        QVERIFY(!second->current_editor()->is_shared_document());
        second->current_editor()->set_text(QStringLiteral("changed"));
        // Editing the second group's copy leaves the first group's text unchanged, which shows the
        // two pages have separate documents.
        QCOMPARE(a.group(0)->editor(0)->get_text(), QStringLiteral("print(1)\n"));
        QCOMPARE(opened.size(), 3);
    }

    // Two failure paths, a missing file and a directory. The error text is checked only for the
    // first; both must leave the tab count at zero.
    void a_file_that_cannot_be_read_adds_no_tab()
    {
        Area a;
        QString error;
        QVERIFY(!a.editors->open_file(m_dir.filePath(QStringLiteral("none.lua")), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!a.editors->open_file(m_dir.path(), &error));
        QCOMPARE(a.editors->count(), 0);
    }

    // The "*" appears once the text changes, stays after further typing, and goes when the file is
    // saved. Saving to a new path renames the tab to the new file name.
    void titles_follow_modified_state_and_path()
    {
        Area a;
        const QString path = file(QStringLiteral("title.lua"));
        QVERIFY(a.editors->open_file(path));
        LuaEditorWidget *page = a.editors->current_editor();
        QSignalSpy modified(a.editors, &SplitEditorContainer::editor_modified);
        type_text(page->editor(), QStringLiteral("x"));
        QCOMPARE(a.editors->tabText(0), QStringLiteral("title.lua*"));
        QCOMPARE(modified.size(), 1);
        type_text(page->editor(), QStringLiteral("y"));
        QCOMPARE(a.editors->tabText(0), QStringLiteral("title.lua*"));
        QVERIFY(page->save_file());
        QCOMPARE(a.editors->tabText(0), QStringLiteral("title.lua"));
        QVERIFY(page->save_file(m_dir.filePath(QStringLiteral("renamed.lua"))));
        QCOMPARE(a.editors->tabText(0), QStringLiteral("renamed.lua"));

        LuaEditorWidget *untitled = a.editors->new_editor();
        // The new page is appended at index 1 and becomes the current editor.
        QCOMPARE(a.editors->tabText(1), QStringLiteral("未命名"));
        QCOMPARE(a.editors->current_editor(), untitled);
    }

    void split_views_share_one_document()
    {
        Area a;
        QVERIFY(a.editors->open_file(file(QStringLiteral("split.lua"))));
        LuaEditorWidget *left = a.editors->current_editor();
        type_text(left->editor(), QStringLiteral("a"));
        // The spy starts after the file is opened, so it counts only the split; its argument is
        // the new group count, 2.
        QSignalSpy counts(a.editors, &SplitEditorContainer::group_count_changed);
        EditorGroup *right = a.editors->split_right();
        QCOMPARE(counts.size(), 1);
        QCOMPARE(counts.last().at(0).toInt(), 2);
        QCOMPARE(a.editors->active_group(), right);
        LuaEditorWidget *view = right->current_editor();
        QVERIFY(view->is_shared_document());
        QCOMPARE(view->file_path(), left->file_path());
        // Opened from a modified page, the view shows it is modified too.
        QCOMPARE(tab_texts(right), QStringList{"split.lua*"});

        // Saving through the left page clears the marker in its group, and typing in the view then
        // marks both groups again, because both show one document.
        QVERIFY(left->save_file());
        QCOMPARE(tab_texts(a.group(0)), QStringList{"split.lua"});
        type_text(view->editor(), QStringLiteral("b"));
        QCOMPARE(tab_texts(a.group(0)), QStringList{"split.lua*"});
        QCOMPARE(tab_texts(right), QStringList{"split.lua*"});
        QCOMPARE(left->get_text(), view->get_text());

        // Equal widths.
        const QList<int> sizes = a.editors->splitter()->sizes();
        // A difference of up to 2 pixels is allowed, since the splitter may round when it divides
        // the width.
        QVERIFY2(qAbs(sizes.at(0) - sizes.at(1)) <= 2,
                 qPrintable(QStringLiteral("%1 %2").arg(sizes.at(0)).arg(sizes.at(1))));
    }

    // With no page to copy, a split gets its own untitled document. A fourth group is the limit: a
    // further split returns null and leaves the count at 4.
    void splitting_without_a_page_gives_an_untitled_one_and_stops_at_four()
    {
        Area a;
        EditorGroup *second = a.editors->split_right();
        QVERIFY(second);
        QCOMPARE(tab_texts(second), QStringList{"未命名"});
        QVERIFY(!second->current_editor()->is_shared_document());
        QVERIFY(a.editors->split_right());
        QVERIFY(a.editors->split_right());
        QCOMPARE(a.editors->group_count(), 4);
        QVERIFY(!a.editors->can_split());
        QVERIFY(!a.editors->split_right());
        QCOMPARE(a.editors->group_count(), 4);
        // New groups go to the right end, whichever group was active.
        QCOMPARE(a.editors->active_group(), a.group(3));
    }

    // Menu positions used below are 0 split, 1 separator, 2 minimap toggle, 3 outline toggle, 4
    // separator, 5 close group. The caller owns each menu built, so unique_ptr deletes it.
    void more_menu_follows_the_container()
    {
        Area a;
        EditorGroup *only = a.group(0);
        // Without a page there is no outline to show.
        std::unique_ptr<QMenu> menu(only->build_more_menu());
        // Only the outline action is checked here, because with no page the full menu text is not
        // compared.
        QVERIFY(!menu->actions().at(3)->isEnabled());
        only->new_editor();
        menu.reset(only->build_more_menu());
        QCOMPARE(menu_texts(menu.get()), (QStringList{"向右拆分编辑器", "-", "隐藏缩略图",
                                                      "显示代码结构", "-", "关闭编辑器组 (off)"}));
        QVERIFY(menu->actions().first()->text().contains(QStringLiteral("Ctrl+\\")));

        for (int i = 0; i < 3; ++i)
            a.editors->split_right();
        menu.reset(a.group(3)->build_more_menu());
        QCOMPARE(menu_texts(menu.get()), (QStringList{"向右拆分编辑器 (off)", "-", "隐藏缩略图",
                                                      "显示代码结构", "-", "关闭编辑器组"}));
        // The menu's labels are fixed when it is built, so after the minimap is toggled a new menu
        // has to be built to see the changed label.
        menu->actions().at(2)->trigger();
        QVERIFY(!a.group(3)->current_editor()->minimap_visible());
        menu.reset(a.group(3)->build_more_menu());
        QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("显示缩略图"));
        // The outline pane is shown and hidden from the same menu.
        menu->actions().at(3)->trigger();
        QVERIFY(a.group(3)->current_editor()->code_tree_visible());
        QVERIFY(a.group(3)->current_editor()->code_tree()->isVisible());
        menu.reset(a.group(3)->build_more_menu());
        QCOMPARE(menu->actions().at(3)->text(), QStringLiteral("隐藏代码结构"));
        menu->actions().at(3)->trigger();
        QVERIFY(!a.group(3)->current_editor()->code_tree_visible());

        // Closing from a group's menu closes that group, not the active one.
        menu.reset(a.group(1)->build_more_menu());
        EditorGroup *doomed = a.group(1);
        menu->actions().last()->trigger();
        QCOMPARE(a.editors->group_count(), 3);
        QVERIFY(!a.editors->groups().contains(doomed));
        QCOMPARE(a.editors->active_group(), a.group(1));

        // Splitting from a group's menu makes that group active first: its page is what is shown.
        a.group(0)->current_editor()->set_text(QStringLiteral("from the first"));
        menu.reset(a.group(0)->build_more_menu());
        menu->actions().first()->trigger();
        QCOMPARE(a.editors->group_count(), 4);
        QCOMPARE(a.editors->current_editor()->get_text(), QStringLiteral("from the first"));
    }

    void more_button_opens_the_menu_under_itself()
    {
        Area a;
        a.window->resize(400, 300); // the menu fits the screen where it is asked to open
        QToolButton *more = a.group(0)->more_button();
        QCOMPARE(more->text(), QStringLiteral("⋯"));
        // The button's label and its fixed 24 by 24 size are checked along with where the menu
        // opens.
        QCOMPARE(more->size(), QSize(24, 24));
        QTest::mouseClick(more, Qt::LeftButton);
        QMenu *shown = nullptr;
        // QTRY_VERIFY polls because the popup may appear only after the click's events are
        // processed.
        QTRY_VERIFY((shown = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
        // The menu's top-left corner sits exactly at the button's bottom-left corner in global
        // coordinates.
        QCOMPARE(shown->pos(), more->mapToGlobal(more->rect().bottomLeft()));
        shown->close();
    }

    // Closing a group's last tab also closes that group, unless it is the only one. The untitled
    // pages are unmodified, so no question is asked.
    void closing_the_last_tab_of_a_group()
    {
        Area a;
        a.editors->new_editor();
        a.editors->split_right();
        a.editors->split_right();
        QCOMPARE(a.editors->group_count(), 3);
        // The right group goes; the group now at its position (here the last) becomes active.
        QVERIFY(a.group(2)->close_current_tab());
        QCOMPARE(a.editors->group_count(), 2);
        QCOMPARE(a.editors->active_group(), a.group(1));
        // A middle group goes; the group that moved into its place becomes active.
        a.editors->split_right();
        EditorGroup *last = a.group(2);
        // The first split made the current page of group 0 the copy in every group, so each close
        // here takes a group's only tab.
        QVERIFY(a.group(1)->close_current_tab());
        QCOMPARE(a.editors->active_group(), last);
        // The only group stays, empty.
        QVERIFY(a.group(1)->close_current_tab());
        QVERIFY(a.group(0)->close_current_tab());
        QCOMPARE(a.editors->group_count(), 1);
        QVERIFY(a.group(0)->is_empty());
        QVERIFY(!a.editors->current_editor());
    }

    // The group typed or clicked into is the one the window's commands act on: its page is the
    // current editor, and the save key there saves it.
    void focus_in_a_group_s_text_makes_it_active()
    {
        Area a;
        const QString left_path = file(QStringLiteral("left.lua"), "left\n");
        QVERIFY(a.editors->open_file(left_path));
        EditorGroup *left = a.group(0);
        a.editors->split_right();
        EditorGroup *right = a.group(1);
        QVERIFY(right->open_file(file(QStringLiteral("right.lua"), "right\n")));
        QCOMPARE(a.editors->active_group(), right);
        // The spy starts after setup, so it counts only the changes that focus causes.
        QSignalSpy changed(a.editors, &SplitEditorContainer::current_editor_changed);

        LuaEditor *left_text = left->current_editor()->editor();
        QTest::mouseClick(left_text->viewport(), Qt::LeftButton);
        QVERIFY(left_text->hasFocus());
        QCOMPARE(a.editors->active_group(), left);
        QCOMPARE(a.editors->current_editor(), left->current_editor());
        QCOMPARE(changed.size(), 1);
        // Clicking again where the focus already is changes nothing.
        QTest::mouseClick(left_text->viewport(), Qt::LeftButton);
        QCOMPARE(changed.size(), 1);

        // Focus moved by the keyboard counts too.
        right->current_editor()->editor()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(a.editors->active_group(), right);

        // Clicking a tab's button also activates its group, without any click into the text.
        QTest::mouseClick(left->tabs()->tab_bar()->tab_button(0), Qt::LeftButton);
        QCOMPARE(a.editors->active_group(), left);
    }

    // Four groups in a narrow area keep their width for text; the row scrolls sideways.
    void groups_keep_room_for_forty_columns()
    {
        Area a;
        a.window->resize(420, 400); // narrower than one group
        a.editors->new_editor();
        QScrollArea *area = a.editors->scroll_area();
        // The group just split off is scrolled to: as much of it as fits, from its left edge
        // (its tabs and line numbers).
        const auto left_edge_shown = [area](EditorGroup *group) {
            const int x = group->mapTo(area->viewport(), QPoint(0, 0)).x();
            const int width = area->viewport()->width();
            // Only once laid out at its full width: before that, it fits anywhere.
            return group->width() >= group->minimumSizeHint().width() && x >= 0 &&
                   x + qMin(group->width(), width) <= width;
        };
        // Each new group is waited for until it has been scrolled into view, before the next
        // split.
        for (int i = 0; i < 3; ++i) {
            EditorGroup *split = a.editors->split_right();
            QTRY_VERIFY2(left_edge_shown(split), qPrintable(QStringLiteral("split %1").arg(i)));
        }
        QCOMPARE(a.editors->group_count(), 4);
        // After the close, the group that becomes active is scrolled to as well.
        a.editors->close_active_group();
        QTRY_VERIFY(left_edge_shown(a.editors->active_group()));
        a.editors->split_right();
        // A short pause lets the last split's layout settle before the widths are measured.
        QTest::qWait(50);
        const QFontMetrics metrics(a.group(0)->current_editor()->editor()->font());
        // Forty widths of the digit zero in the editor's font; for example, a 7-pixel zero gives
        // 280 pixels.
        const int forty = 40 * metrics.horizontalAdvance(QLatin1Char('0'));
        for (EditorGroup *group : a.editors->groups()) {
            LuaEditor *editor = group->current_editor()->editor();
            int margins = 0;
            // All margins are added up (line numbers, for instance) and taken off the viewport
            // width, so only the room for text is compared.
            for (int m = 0; m < editor->margins(); ++m)
                margins += editor->marginWidth(m);
            QVERIFY2(editor->viewport()->width() - margins >= forty,
                     qPrintable(QStringLiteral("%1 < %2")
                                    .arg(editor->viewport()->width() - margins)
                                    .arg(forty)));
        }
        QVERIFY(a.editors->scroll_area()->horizontalScrollBar()->isVisible());
        // Wide enough for all four, and the scroll bar goes.
        a.window->resize(4 * a.group(0)->minimumSizeHint().width() + 100, 400);
        QTRY_VERIFY(!a.editors->scroll_area()->horizontalScrollBar()->isVisible());
    }

    // Facade calls work on the active group only. After the split the active group is group 1,
    // which holds a single view, so its count is 1 and a page of group 0 is not found there (index
    // -1).
    void facade_answers_for_the_active_group()
    {
        Area a;
        a.editors->new_editor();
        a.editors->new_editor();
        a.editors->split_right();
        QCOMPARE(a.editors->count(), 1);
        a.editors->setCurrentIndex(0);
        QCOMPARE(a.editors->widget(0), a.group(1)->editor(0));
        QCOMPARE(a.editors->indexOf(a.group(0)->editor(1)), -1);
        a.editors->setTabText(0, QStringLiteral("x"));
        QCOMPARE(a.group(1)->tabs()->tabText(0), QStringLiteral("x"));
        // Clicking a tab in group 0 makes that group active, and the facade then reports its two
        // pages and its tab widget.
        QTest::mouseClick(a.group(0)->tabs()->tab_bar()->tab_button(0), Qt::LeftButton);
        QCOMPARE(a.editors->count(), 2);
        QCOMPARE(a.editors->currentWidget(), a.group(0)->editor(0));
        QCOMPARE(a.editors->tabs(), a.group(0)->tabs());
    }

    // An empty answer means the box is closed from its title bar instead of pressed. dialog_answer
    // is the file name the save dialog returns, with empty meaning the dialog is cancelled. The
    // flags say whether the tab goes away and whether new text reaches the disk.
    void close_question_answers_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("untitled");
        QTest::addColumn<QString>("dialog_answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        QTest::newRow("cancel") << "取消" << false << "" << false << false;
        QTest::newRow("box closed") << "" << false << "" << false << false;
        QTest::newRow("discard") << "不保存" << false << "" << true << false;
        QTest::newRow("save") << "保存" << false << "" << true << true;
        QTest::newRow("save untitled") << "保存" << true << "new.lua" << true << true;
        QTest::newRow("save untitled, dialog cancelled") << "保存" << true << "" << false << false;
    }

    void close_question_answers()
    {
        QFETCH(QString, answer);
        QFETCH(bool, untitled);
        QFETCH(QString, dialog_answer);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        Area a;
        const QString path = file(QStringLiteral("asked.lua"), "old\n");
        LuaEditorWidget *page = nullptr;
        if (untitled) {
            page = a.editors->new_editor();
            page->set_text(QStringLiteral("new\n"));
        } else {
            QVERIFY(a.editors->open_file(path));
            page = a.editors->current_editor();
            page->set_text(QStringLiteral("new\n"));
        }
        // For an untitled page the target is the name chosen in the dialog; with an empty name
        // this is the directory itself, which no row then checks.
        const QString target = untitled ? m_dir.filePath(dialog_answer) : path;
        // All rows share one directory, so new.lua left by an earlier row is removed; otherwise it
        // could make a later written check pass.
        QFile::remove(m_dir.filePath(QStringLiteral("new.lua")));
        // When the answer stays empty, the chooser returns the empty string that init left, which
        // acts as a cancelled dialog.
        if (!dialog_answer.isEmpty())
            m_dialog_answer = target;

        // The answers are used in order, one for each box shown, and seen records each box's title
        // and texts.
        const auto seen = modal_answer::answer(
            {answer.isEmpty() ? modal_answer::close_box() : modal_answer::press(answer)});
        QCOMPARE(a.editors->close_current_tab(), closed);
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().title, QStringLiteral("确认关闭"));
        QVERIFY(seen->first().texts.contains(QStringLiteral("当前脚本尚未保存")));
        QVERIFY(seen->first().texts.contains(QStringLiteral("是否保存更改？")));
        QCOMPARE(a.editors->count(), closed ? 0 : 1);
        if (!closed)
            QCOMPARE(page->get_text(), QStringLiteral("new\n"));
        // The save dialog is asked for only when an untitled page is saved, because a page with a
        // path is written in place.
        QCOMPARE(m_dialogs, untitled && answer == QStringLiteral("保存")
                                ? QStringList{"保存文件"}
                                : QStringList());
        // For a titled page that was not saved, the file on disk must still hold its old content.
        if (written)
            QCOMPARE(file_bytes(target), QByteArray("new\n"));
        else if (!untitled)
            QCOMPARE(file_bytes(path), QByteArray("old\n"));
    }

    // A save that fails while closing keeps the tab with its text and says so.
    void failed_save_keeps_the_tab()
    {
        Area a;
        QTemporaryDir doomed;
        const QString path = doomed.filePath(QStringLiteral("vanishing.lua"));
        QVERIFY(write_bytes(path, "old\n"));
        QVERIFY(a.editors->open_file(path));
        LuaEditorWidget *page = a.editors->current_editor();
        page->set_text(QStringLiteral("precious\n"));
        // Removing the directory makes the later save fail, so two boxes are expected: the close
        // question, then the failure notice naming the path.
        QVERIFY(doomed.remove());

        const auto seen =
            modal_answer::answer({modal_answer::press(QStringLiteral("保存")),
                                  modal_answer::press(QStringLiteral("确定"))});
        QVERIFY(!a.editors->close_current_tab());
        QCOMPARE(seen->size(), 2);
        QCOMPARE(seen->at(1).title, QStringLiteral("保存失败"));
        QVERIFY(seen->at(1).texts.join(QLatin1Char('\n')).contains(path));
        QCOMPARE(a.editors->count(), 1);
        QCOMPARE(page->get_text(), QStringLiteral("precious\n"));
        QVERIFY(page->is_modified());
    }

    void split_views_close_without_a_question_while_their_document_lives_on()
    {
        Area a;
        QVERIFY(a.editors->open_file(file(QStringLiteral("view.lua"), "old\n")));
        LuaEditorWidget *source = a.editors->current_editor();
        EditorGroup *right = a.editors->split_right();
        type_text(right->current_editor()->editor(), QStringLiteral("x"));
        // The view goes quietly; its text is still in the source page.
        QVERIFY(right->close_current_tab());
        QCOMPARE(a.editors->group_count(), 1);
        QVERIFY(source->is_modified());

        // With the source gone, a modified view is the last holder of the text: it is asked about.
        right = a.editors->split_right();
        LuaEditorWidget *view = right->current_editor();
        QTest::mouseClick(a.group(0)->tabs()->tab_bar()->tab_button(0), Qt::LeftButton);
        const auto discard = modal_answer::answer({modal_answer::press(QStringLiteral("不保存"))});
        // The source is closed with a discard, but the view keeps the text and its modified flag.
        QVERIFY(a.group(0)->close_current_tab());
        QCOMPARE(discard->size(), 1);
        QVERIFY(view->is_modified());
        const auto cancel = modal_answer::answer({modal_answer::press(QStringLiteral("取消"))});
        // Now the view is the last holder of the document, so it is asked about, and a cancel
        // keeps it.
        QVERIFY(!right->close_current_tab());
        QCOMPARE(cancel->size(), 1);
        // The x was typed into the first view at the start of "old", and the shared document
        // carried it over.
        QCOMPARE(view->get_text(), QStringLiteral("xold\n"));
    }

    void close_others_stops_at_a_refusal()
    {
        Area a;
        a.editors->new_editor()->set_text(QStringLiteral("unsaved"));
        a.editors->new_editor();
        a.editors->new_editor();
        const auto seen = modal_answer::answer({modal_answer::press(QStringLiteral("取消"))});
        // Close all goes from the last tab; the unsaved first one refuses.
        Q_EMIT a.group(0)->tabs()->tab_bar()->tab_close_all_clicked();
        QCOMPARE(seen->size(), 1);
        QCOMPARE(a.editors->count(), 1);
        QCOMPARE(a.editors->current_editor()->get_text(), QStringLiteral("unsaved"));
    }

    void closing_a_group_with_unsaved_pages_asks()
    {
        Area a;
        a.editors->split_right();
        EditorGroup *right = a.group(1);
        right->current_editor()->set_text(QStringLiteral("draft"));

        // The group question is a yes/no box with a default button; pressing No and closing the
        // box (next step) both leave the group open.
        auto seen = modal_answer::answer({modal_answer::press(QMessageBox::No)});
        a.editors->close_active_group();
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().title, QStringLiteral("确认关闭"));
        QVERIFY(seen->first().texts.contains(QStringLiteral("此编辑器组中有未保存的文件，是否要关闭？")));
        QCOMPARE(seen->first().default_button.isEmpty(), false);
        QCOMPARE(a.editors->group_count(), 2);

        seen = modal_answer::answer({modal_answer::close_box()});
        a.editors->close_active_group();
        QCOMPARE(a.editors->group_count(), 2);

        seen = modal_answer::answer({modal_answer::press(QMessageBox::Yes)});
        // The spy starts just before the accepted close, to show that removing the active group
        // announces a new current editor.
        QSignalSpy changed(a.editors, &SplitEditorContainer::current_editor_changed);
        a.editors->close_active_group();
        QCOMPARE(a.editors->group_count(), 1);
        QCOMPARE(a.editors->active_group(), a.group(0));
        QVERIFY(!changed.isEmpty());
        // One group is never closed.
        a.editors->close_active_group();
        QCOMPARE(a.editors->group_count(), 1);
    }

    void show_in_file_manager()
    {
        // The fake services are installed before the Area is built. The raw pointer stays valid
        // while the platform layer owns the fake.
        auto fake = std::make_unique<FakePlatformServices>();
        FakePlatformServices *services = fake.get();
        platform::set_platform_services(std::move(fake));
        Area a;
        const QString path = file(QStringLiteral("shown.lua"));
        QVERIFY(a.editors->open_file(path));
        a.editors->new_editor();
        Q_EMIT a.group(0)->tabs()->revealInFinderRequested(0);
        Q_EMIT a.group(0)->tabs()->revealInFinderRequested(1);
        // The untitled page at index 1 has no path, so its request makes no call and only the
        // saved file is revealed.
        QCOMPARE(services->calls, QStringList{QStringLiteral("reveal ") + path});
        // Clearing the services drops the fake, so it does not stay installed once this test ends.
        platform::set_platform_services(nullptr);
    }
};

// QTEST_MAIN creates the application and runs the private slots in the order they are declared;
// the moc include is needed because Q_OBJECT is used in a .cpp file.
QTEST_MAIN(TestEditorGroups)
#include "test_editor_groups.moc"
