/*
 * Exercises the main window's editor commands end to end: menu entries, shortcuts, split groups,
 * find and replace, scripts opened from outside, theme changes and the unsaved-changes prompt on
 * close. Shown builds and activates a real MainWindow and gives quick access to its left panel,
 * editor container and current page. In initTestCase the file dialogs are replaced by a chooser
 * that records each title and filter in m_dialogs and returns m_save_answer, while modal_answer
 * answers message boxes. init clears the config and both of these before each test. All files are
 * written into one temporary folder that lives as long as the test object.
 */
#include "common/bad_files.h"
#include "common/modal_answer.h"
#include "common/test_support.h"
#include "core/config.h"
#include "core/recent_files.h"
#include "ui/main_window.h"
#include "ui/modules/dialogs/find_replace_dialog.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/script_toolbar.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/editor_group.h"
#include "ui/modules/widgets/scrollable_tab_bar.h"
#include "ui/modules/widgets/script_file_dialogs.h"
#include "ui/modules/widgets/split_editor_container.h"
#include "ui/modules/widgets/tab_button.h"
#include "ui/skin/code_themes.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/skin/skin_manager.h"
#include "ui/window/editor_commands.h"
#include "ui/window/find_commands.h"

#include <QAction>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

using bad_files::file_bytes;
using bad_files::write_bytes;

namespace {

// A shown, active main window built at once.
struct Shown
{
    // The member initializer builds the window before the constructor body shows it.
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>();

    Shown()
    {
        window->show();
        window->activateWindow();
        // Waits until the window is active, so focus and key tests behave as they would for a
        // user.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // Lets a test write w->method() straight on the window.
    MainWindow *operator->() const { return window.get(); }
    LeftPanel *panel() const { return window->left_panel(); }
    SplitEditorContainer *editors() const { return panel()->editor_container(); }
    LuaEditorWidget *page() const { return panel()->current_editor(); }
    QString log() const { return window->log_panel()->shown_text(); }

    // Finds the top-level menu by title, then an entry by exact text, looking only at that menu's
    // direct actions; null if either is missing.
    QAction *menu_action(const QString &menu, const QString &text) const
    {
        for (QAction *top : window->menuBar()->actions()) {
            if (top->text() != menu)
                continue;
            for (QAction *a : top->menu()->actions())
                if (a->text() == text)
                    return a;
        }
        return nullptr;
    }
};

// Sends a drag enter and then a drop at the window's centre, both synchronously, so the stack-held
// mime data outlives both events.
void drop(MainWindow *w, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint pos(w->width() / 2, w->height() / 2);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    QDropEvent event(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

// Returns the zero-based line of the caret; the column is discarded.
int caret_line(const LuaEditor *editor)
{
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    return line;
}

} // namespace

class TestEditorCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Whatever the replaced file dialog returns; empty means the dialog was cancelled.
    QString m_save_answer;
    // One "title|filter" entry per file dialog that was opened.
    QStringList m_dialogs;

    // Writes the content into the shared temporary folder and returns its path; by default the
    // file holds a one-line script.
    QString file(const QString &name, const QByteArray &content = "print(1)\n")
    {
        const QString path = m_dir.filePath(name);
        write_bytes(path, content);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        script_file_dialogs::set_chooser(
            [this](script_file_dialogs::Kind, const QString &title, const QString &filter) {
                // The dialog kind is ignored; every dialog is recorded and gets the same answer.
                m_dialogs << title + QLatin1Char('|') + filter;
                return m_save_answer;
            });
    }
    void init()
    {
        // A clear config means recent files and stored window state start empty in each test.
        config().clear();
        m_dialogs.clear();
        m_save_answer.clear();
    }

    void menu_entries_run_the_commands()
    {
        Shown w;
        w.menu_action(QStringLiteral("文件"), QStringLiteral("新建"))->trigger();
        QCOMPARE(w.editors()->count(), 1);
        QCOMPARE(w.editors()->tabText(0), QStringLiteral("未命名"));
        QTRY_VERIFY(w.page()->editor()->hasFocus()); // ready to type into

        // Two separate inserts, so a single undo removes only "b".
        w.page()->editor()->insertAt(QStringLiteral("a"), 0, 0);
        w.page()->editor()->insertAt(QStringLiteral("b"), 0, 1);
        w.menu_action(QStringLiteral("编辑"), QStringLiteral("撤销"))->trigger();
        QCOMPARE(w.page()->get_text(), QStringLiteral("a"));
        w.menu_action(QStringLiteral("编辑"), QStringLiteral("重做"))->trigger();
        QCOMPARE(w.page()->get_text(), QStringLiteral("ab"));

        // Saving an untitled page asks the chooser, whose answer becomes the target; the file gets
        // "ab" with no newline added.
        m_save_answer = m_dir.filePath(QStringLiteral("menu.lua"));
        w.menu_action(QStringLiteral("文件"), QStringLiteral("保存"))->trigger();
        QCOMPARE(file_bytes(m_save_answer), QByteArray("ab"));
        QCOMPARE(w.editors()->tabText(0), QStringLiteral("menu.lua"));

        m_dialogs.clear();
        // For the open entry the chooser returns an existing file, which opens in a second tab.
        m_save_answer = file(QStringLiteral("opened.lua"));
        w.menu_action(QStringLiteral("文件"), QStringLiteral("打开..."))->trigger();
        QCOMPARE(m_dialogs.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("打开文件"));
        QCOMPARE(w.editors()->tabText(1), QStringLiteral("opened.lua"));
        // The open dialog does not fill the recent list.
        QVERIFY(recent_files::load().isEmpty());
    }

    void keys_run_each_command_once_data()
    {
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("groups");
        // Each test starts from two new pages. New gives 3 pages, close tab leaves 1, split gives
        // 3 pages in 2 groups, and close group, after an extra split, leaves 2 pages in 1 group.
        // These exact counts prove each shortcut ran only once.
        QTest::newRow("new") << QKeySequence(QStringLiteral("Ctrl+N")) << 3 << 1;
        QTest::newRow("close tab") << QKeySequence(QStringLiteral("Ctrl+W")) << 1 << 1;
        QTest::newRow("split") << QKeySequence(Qt::CTRL | Qt::Key_Backslash) << 3 << 2;
        QTest::newRow("close group") << QKeySequence(QStringLiteral("Ctrl+Shift+W")) << 2 << 1;
    }

    void keys_run_each_command_once()
    {
        QFETCH(QKeySequence, key);
        QFETCH(int, pages);
        QFETCH(int, groups);
        Shown w;
        w.panel()->new_file();
        w.panel()->new_file();
        // Only the close-group row needs a second group first.
        if (QTest::currentDataTag() == QByteArray("close group"))
            w->editor_commands()->split_right();
        // Pressed in the editor's text, as a user would.
        LuaEditor *editor = w.page()->editor();
        editor->setFocus();
        QTest::keySequence(editor, key);
        QCOMPARE(w.editors()->group_count(), groups);
        QCOMPARE(w.editors()->all_editors().size(), pages);
    }

    // The save key saves the page typed in, whichever group was active before.
    void save_key_saves_the_page_typed_in()
    {
        Shown w;
        const QString left_file = file(QStringLiteral("left.lua"), "L\n");
        QVERIFY(w->open_lua_file(left_file));
        LuaEditorWidget *left = w.page();
        w.panel()->split_editor_right();
        const QString right_file = file(QStringLiteral("right.lua"), "R\n");
        QVERIFY(w->open_lua_file(right_file));
        LuaEditorWidget *right = w.page();
        left->editor()->insertAt(QStringLiteral("x"), 0, 0);
        right->editor()->insertAt(QStringLiteral("y"), 0, 0);
        // Clicking the left text makes that page active before the key is pressed.
        QTest::mouseClick(left->editor()->viewport(), Qt::LeftButton);
        QTest::keyClick(left->editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(file_bytes(left_file), QByteArray("xL\n"));
        QCOMPARE(file_bytes(right_file), QByteArray("R\n"));
        QVERIFY(right->is_modified());
        QVERIFY(!left->is_modified());
        // The save button follows the current page, which is now unmodified.
        QVERIFY(!w.panel()->toolbar()->button(ScriptToolBar::Button::Save)->isEnabled());
    }

    void undo_acts_where_the_keyboard_is()
    {
        Shown w;
        // new_file returns the page it created.
        w.panel()->new_file()->editor()->insertAt(QStringLiteral("left"), 0, 0);
        LuaEditorWidget *left = w.page();
        w->editor_commands()->split_right();
        w.panel()->new_file()->editor()->insertAt(QStringLiteral("right"), 0, 0);
        LuaEditorWidget *right = w.page();
        left->editor()->setFocus();
        QTRY_VERIFY(left->editor()->hasFocus());
        w->editor_commands()->undo();
        // The undo applies only to the focused left page.
        QCOMPARE(left->get_text(), QString());
        QCOMPARE(right->get_text(), QStringLiteral("right"));
        // With the focus elsewhere, the current page: the one last typed in.
        right->editor()->setFocus();
        // Focusing the right page makes it current; the test waits until the panel reports that.
        QTRY_COMPARE(w.page(), right);
        // With the focus outside every editor, undo still applies to the current page.
        w->module_stack()->setFocus();
        w->editor_commands()->undo();
        QCOMPARE(right->get_text(), QString());
    }

    // The view menu's entry shows and hides the current page's outline.
    void view_menu_toggles_the_outline()
    {
        Shown w;
        QAction *toggle = nullptr;
        // Searches every action under the menu bar by its text, including entries in submenus.
        for (QAction *action : w->menuBar()->findChildren<QAction *>()) {
            if (action->text() == QStringLiteral("切换代码结构"))
                toggle = action;
        }
        QVERIFY(toggle);
        toggle->trigger(); // without a page: nothing to show, nothing breaks
        LuaEditorWidget *page = w.panel()->new_file();
        // Whatever the starting visibility, two triggers must flip it and then restore it.
        const bool shown = page->code_tree_visible();
        toggle->trigger();
        QCOMPARE(page->code_tree_visible(), !shown);
        toggle->trigger();
        QCOMPARE(page->code_tree_visible(), shown);
    }

    void status_bar_shows_the_current_caret()
    {
        Shown w;
        QLabel *position = w->main_status_bar()->position_label();
        QVERIFY(w->open_lua_file(file(QStringLiteral("caret.lua"), "a\nbcd\n")));
        w.page()->editor()->setCursorPosition(1, 2);
        // The editor tells of a moved caret once it has updated its view.
        QTRY_COMPARE(position->text(), QStringLiteral("行 2, 列 3"));
        w->editor_commands()->split_right(); // the view starts at the top
        QCOMPARE(position->text(), QStringLiteral("行 1, 列 1"));
        // Clicking the first group's tab makes its view current again, and the label goes back to
        // that caret.
        QTest::mouseClick(w.editors()->groups().first()->tabs()->tab_bar()->tab_button(0),
                          Qt::LeftButton);
        QCOMPARE(position->text(), QStringLiteral("行 2, 列 3"));
    }

    void split_actions_follow_the_groups()
    {
        Shown w;
        QAction *split = w->split_right_action();
        QAction *close = w->close_group_action();
        // With a single group, splitting is allowed and closing a group is not.
        QVERIFY(split->isEnabled() && !close->isEnabled());
        for (int i = 0; i < 3; ++i)
            split->trigger();
        // Three splits give four groups, where the test expects the split action to be disabled.
        QCOMPARE(w.editors()->group_count(), 4);
        QVERIFY(!split->isEnabled() && close->isEnabled());
        close->trigger();
        QVERIFY(split->isEnabled());
        // A group closed by closing its last tab updates them too.
        w.editors()->active_group()->close_current_tab();
        w.editors()->active_group()->close_current_tab();
        QCOMPARE(w.editors()->group_count(), 1);
        QVERIFY(split->isEnabled() && !close->isEnabled());
    }

    void find_replace_and_go_to_line_act_on_the_current_page()
    {
        Shown w;
        QVERIFY(w->open_lua_file(file(QStringLiteral("find.lua"), "a = 1\nb = 1\nc = 1\n")));
        LuaEditor *editor = w.page()->editor();
        editor->setSelection(1, 0, 1, 1);
        Q_EMIT w.panel()->toolbar()->replace_clicked();
        FindReplaceDialog *dialog = w->editor_commands()->find()->dialog();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->get_find_text(), QStringLiteral("b"));
        // All three "1"s are replaced, and a single undo restores all of them.
        Q_EMIT dialog->replace_all(QStringLiteral("1"), QStringLiteral("2"), false, false, false);
        QCOMPARE(w.page()->get_text(), QStringLiteral("a = 2\nb = 2\nc = 2\n"));
        editor->undo();
        QCOMPARE(w.page()->get_text(), QStringLiteral("a = 1\nb = 1\nc = 1\n"));
        dialog->hide();

        const auto jump = modal_answer::answer({[](QWidget *box) {
            auto *field = box->findChild<QLineEdit *>();
            field->setText(QStringLiteral("3"));
            QTest::keyClick(field, Qt::Key_Return);
        }});
        Q_EMIT w.panel()->toolbar()->goto_clicked();
        // Exactly one box was answered.
        QCOMPARE(jump->size(), 1);
        QCOMPARE(caret_line(editor), 2);
    }

    void scripts_from_outside_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("command line") << "command line";
        QTest::newRow("hand-off") << "hand-off";
        QTest::newRow("drop") << "drop";
    }

    void scripts_from_outside()
    {
        QFETCH(QString, how);
        // The file exists before the window is built.
        const QString path = file(QStringLiteral("outside.lua"));
        Shown w;
        if (how == QStringLiteral("command line"))
            w->open_command_line_files({path});
        else if (how == QStringLiteral("hand-off"))
            w->open_handed_over_files({path});
        else
            drop(w.window.get(), {path});
        QCOMPARE(w.editors()->tabText(0), QStringLiteral("outside.lua"));
        // Each of these routes adds the path to the recent files, which the open dialog does not.
        QCOMPARE(recent_files::load(), QStringList{path});
        QVERIFY(w.page()->editor()->hasFocus());
    }

    // Paths a second start hands over go to the editor whatever they are; what is not a readable
    // text file is refused at once, logged, and not remembered.
    void handed_over_paths_that_do_not_open_data()
    {
        QTest::addColumn<QString>("path");
        // Image paths are left out because an image is handed to the picker instead.
        for (const auto &[name, path] : bad_files::make(m_dir.path())) {
            if (!path.endsWith(QLatin1String(".png"))) // an image goes to the picker
                QTest::newRow(qPrintable(name)) << path;
        }
        // A path that does not exist at all.
        QTest::newRow("notes.txt missing") << m_dir.filePath(QStringLiteral("notes.txt"));
    }

    void handed_over_paths_that_do_not_open()
    {
        QFETCH(QString, path);
        Shown w;
        w->open_handed_over_files({path});
        QCOMPARE(w.editors()->count(), 0);
        QVERIFY(recent_files::load().isEmpty());
        // The refusal is logged with the offending path.
        QVERIFY2(w.log().contains(QStringLiteral("无法打开脚本: ") + path), qPrintable(w.log()));
    }

    void a_dropped_folder_named_lua_is_refused()
    {
        Shown w;
        // A folder whose name ends in .lua.
        const QString folder = m_dir.filePath(QStringLiteral("dir.lua"));
        QDir().mkpath(folder);
        drop(w.window.get(), {folder});
        QCOMPARE(w.editors()->count(), 0);
        QVERIFY(recent_files::load().isEmpty());
    }

    void staged_window_opens_a_script_before_its_first_paint()
    {
        // A staged window that was never shown must finish its startup when a script is opened.
        MainWindow w(nullptr, MainWindow::Startup::Staged);
        QVERIFY(w.open_lua_file(file(QStringLiteral("early.lua"))));
        QVERIFY(w.is_startup_complete());
        QCOMPARE(w.left_panel()->editor_container()->count(), 1);
    }

    void theme_changes_reach_every_editor()
    {
        Shown w;
        w.panel()->new_file();
        w->editor_commands()->split_right();
        w->editor_commands()->split_right();
        const QList<LuaEditorWidget *> pages = w.editors()->all_editors();
        QCOMPARE(pages.size(), 3);
        // The background each editor paints its text on (Scintilla keeps it as 0xBBGGRR).
        const auto papers = [&pages] {
            QSet<QString> colours;
            for (const LuaEditorWidget *page : pages) {
                const long bgr = page->editor()->SendScintilla(
                    QsciScintillaBase::SCI_STYLEGETBACK, QsciScintillaBase::STYLE_DEFAULT);
                colours << QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF).name();
            }
            return colours;
        };
        const QString before = code_theme_manager().current_theme().background;
        QString other;
        // compare() is non-zero when the backgrounds differ, so this picks the last theme whose
        // background differs from the current one.
        for (const CodeTheme &theme : code_theme_manager().themes())
            if (theme.background.compare(before, Qt::CaseInsensitive))
                other = theme.name;
        QVERIFY(!other.isEmpty());
        code_theme_manager().set_theme(other);
        // Lower-cased because QColor::name() gives lower-case hex.
        const QString after = code_theme_manager().current_theme().background.toLower();
        QCOMPARE(papers(), QSet<QString>{after});
        // Switching the app theme back and forth must leave the code theme's background in place.
        set_theme(QStringLiteral("light"));
        set_theme(QStringLiteral("dark"));
        QCOMPARE(papers(), QSet<QString>{after});
    }

    void closing_with_unsaved_pages_in_two_groups_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("save_answer");
        QTest::addColumn<bool>("closed");
        // Each row gives the button pressed in the prompt (empty closes the box), the chooser's
        // answer for the untitled page, and whether the window closes. The failing row saves into
        // a folder that does not exist, so an error box follows and gets OK.
        QTest::newRow("cancel") << "取消" << "" << false;
        QTest::newRow("box closed") << "" << "" << false;
        QTest::newRow("discard") << "不保存" << "" << true;
        QTest::newRow("save") << "保存" << "named.lua" << true;
        QTest::newRow("save, dialog cancelled") << "保存" << "" << false;
        QTest::newRow("save fails") << "保存" << "no/such/folder/x.lua" << false;
    }

    void closing_with_unsaved_pages_in_two_groups()
    {
        QFETCH(QString, answer);
        QFETCH(QString, save_answer);
        QFETCH(bool, closed);
        const QString path = file(QStringLiteral("kept.lua"), "old\n");
        // The folder is shared across rows, so a named.lua left by an earlier row is removed.
        QFile::remove(m_dir.filePath(QStringLiteral("named.lua")));
        if (!save_answer.isEmpty())
            m_save_answer = m_dir.filePath(save_answer);
        Shown w;
        QVERIFY(w->open_lua_file(path));
        LuaEditorWidget *saved_page = w.page();
        saved_page->editor()->insertAt(QStringLiteral("new "), 0, 0);
        w->editor_commands()->split_right(); // a view of the same document: listed once
        w.panel()->new_file()->set_text(QStringLiteral("draft"));
        LuaEditorWidget *untitled = w.page();

        // Queues the answer for the unsaved-files box, plus OK for the error box that a failing
        // save brings up.
        QList<modal_answer::Action> actions{answer.isEmpty() ? modal_answer::close_box()
                                                             : modal_answer::press(answer)};
        if (save_answer.contains(QLatin1Char('/')))
            actions << modal_answer::press(QStringLiteral("确定"));
        const auto seen = modal_answer::answer(actions);
        // close() returns whether the window accepted the close.
        QCOMPARE(w->close(), closed);
        QCOMPARE(seen->size(), actions.size());
        QCOMPARE(seen->first().title, QStringLiteral("未保存的文件"));
        QCOMPARE(seen->first().default_button, QStringLiteral("保存"));
        // kept.lua appears once although it is shown in two groups, followed by the untitled page.
        QVERIFY2(seen->first().texts.contains(
                     QStringLiteral("以下文件尚未保存:\n  • kept.lua\n  • 未命名\n\n是否保存后退出?")),
                 qPrintable(seen->first().texts.join(QLatin1Char('|'))));
        if (answer == QStringLiteral("保存")) {
            // Only the untitled page needs the chooser; kept.lua goes back to its own path, even
            // in the rows where the untitled save fails or is cancelled.
            QCOMPARE(m_dialogs, QStringList{"保存文件|Lua Files (*.lua);;All Files (*)"});
            QCOMPARE(file_bytes(path), QByteArray("new old\n"));
        } else {
            QCOMPARE(file_bytes(path), QByteArray("old\n"));
        }
        if (save_answer == QStringLiteral("named.lua"))
            QCOMPARE(file_bytes(m_save_answer), QByteArray("draft"));
        // A cancelled close keeps the untitled draft and its modified state.
        if (!closed) {
            QVERIFY(w->isVisible());
            QVERIFY(untitled->is_modified());
            QCOMPARE(untitled->get_text(), QStringLiteral("draft"));
        }
        if (save_answer.contains(QLatin1Char('/')))
            QCOMPARE(seen->at(1).title, QStringLiteral("保存失败"));
        // The window state is stored only when the window really closes.
        QCOMPARE(config().settings().contains(QStringLiteral("geometry")), closed);
        Q_UNUSED(saved_page);
    }

    void closing_without_unsaved_pages_asks_nothing()
    {
        Shown w;
        QVERIFY(w->open_lua_file(file(QStringLiteral("clean.lua"))));
        // A close action is queued anyway, so the empty list proves that no box appeared.
        const auto seen = modal_answer::answer({modal_answer::close_box()});
        QVERIFY(w->close());
        QVERIFY(seen->isEmpty());
    }
};

QTEST_MAIN(TestEditorCommands)
#include "test_editor_commands.moc"
