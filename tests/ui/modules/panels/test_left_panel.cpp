/*
 * Tests the left panel that holds the script editors: the toolbar's faces and tooltips, where a
 * log panel goes, and which buttons are enabled for no page, an untitled page, a .txt file and a
 * saved .lua file. Also checks what the run, syntax-check, encrypt and stop signals carry, and
 * saving and opening through script_file_dialogs. initTestCase replaces the dialogs' chooser with
 * a lambda that records each dialog as "title|filter" and returns m_save_answer or m_open_answer.
 * An empty answer acts as a cancelled dialog. Log lines are caught into m_log, and init clears all
 * of this state before each test.
 */
#include "common/bad_files.h"
#include "common/modal_answer.h"
#include "common/test_support.h"
#include "core/app_log.h"
#include "ui/modules/lua_editor/lua_editor.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/script_toolbar.h"
#include "ui/modules/widgets/closable_tab_widget.h"
#include "ui/modules/widgets/script_file_dialogs.h"
#include "ui/modules/widgets/split_editor_container.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using bad_files::file_bytes;
using bad_files::write_bytes;
using B = ScriptToolBar::Button;

namespace {

// The buttons that are enabled, by their tooltips' first word.
QStringList enabled(const ScriptToolBar *bar)
{
    // Checks the ten buttons in a fixed order, so every expected list follows it. A name is the
    // tooltip up to its first space, so "运行脚本 (⌥R)" gives "运行脚本".
    QStringList names;
    for (const B b : {B::New, B::Open, B::Save, B::Find, B::Replace, B::Goto, B::Run, B::Stop,
                      B::SyntaxCheck, B::Encrypt}) {
        if (bar->button(b)->isEnabled())
            names << bar->button(b)->toolTip().section(QLatin1Char(' '), 0, 0);
    }
    return names;
}

} // namespace

class TestLeftPanel : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Returned by the chooser for save and open dialogs. init empties both, so every dialog is
    // cancelled unless a test sets an answer.
    QString m_save_answer;
    QString m_open_answer;
    QStringList m_dialogs;
    QStringList m_log;

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        script_file_dialogs::set_chooser(
            [this](script_file_dialogs::Kind kind, const QString &title, const QString &filter) {
                m_dialogs << title + QLatin1Char('|') + filter;
                return kind == script_file_dialogs::Kind::Save ? m_save_answer : m_open_answer;
            });
        set_app_log_handler([this](LogLevel, const QString &text) { m_log << text; });
    }
    void init()
    {
        m_save_answer.clear();
        m_open_answer.clear();
        m_dialogs.clear();
        m_log.clear();
    }

    void layout()
    {
        LeftPanel panel;
        ScriptToolBar *bar = panel.toolbar();
        // The toolbar must be exactly 28 pixels tall.
        QCOMPARE(bar->height(), 28);
        QStringList faces;
        for (const B b : {B::New, B::Open, B::Save, B::Find, B::Replace, B::Goto, B::Encrypt})
            faces << bar->button(b)->text();
        QCOMPARE(faces, (QStringList{"新建", "打开", "保存", "查找", "替换", "Go", "加密"}));
        QCOMPARE(bar->button(B::Run)->toolTip(), QStringLiteral("运行脚本 (⌥R)"));
        QCOMPARE(bar->button(B::SyntaxCheck)->toolTip(), QStringLiteral("语法检查 (⌥C)"));
        QCOMPARE(panel.editors_tab(), panel.editor_container());
        // The panel starts without a log panel, and the editor container stands in as the editors
        // tab.
        QVERIFY(!panel.log_panel());

        auto *log = new QLabel(QStringLiteral("log"));
        panel.set_log_panel(log);
        QCOMPARE(panel.log_panel(), log);
        // The log panel is placed beside the editor container, under the same parent.
        QCOMPARE(log->parentWidget(), panel.editor_container()->parentWidget());
        // A log panel coming later takes the place of the one before.
        QPointer<QLabel> old(log);
        auto *next = new QLabel(QStringLiteral("next"));
        panel.set_log_panel(next);
        QVERIFY(!old);
        QCOMPARE(static_cast<QSplitter *>(next->parentWidget())->count(), 2);
    }

    void button_states_follow_the_current_page()
    {
        LeftPanel panel;
        // With no page, only creating, opening and stopping are possible.
        const QStringList always{"新建脚本", "打开文件", "停止脚本"};
        QCOMPARE(enabled(panel.toolbar()), always);

        // An untitled page gains find, replace, go-to and the script buttons. Save stays off
        // because the page is unmodified.
        LuaEditorWidget *page = panel.new_file();
        QCOMPARE(enabled(panel.toolbar()),
                 (QStringList{"新建脚本", "打开文件", "查找", "替换", "跳转到行", "运行脚本",
                              "停止脚本", "语法检查", "加密脚本"}));

        const QString txt = m_dir.filePath(QStringLiteral("config.txt"));
        QVERIFY(write_bytes(txt, "a=1\n"));
        QVERIFY(panel.open_file(txt));
        // A .txt file keeps the editing buttons but loses run, syntax check and encrypt.
        QCOMPARE(enabled(panel.toolbar()),
                 (QStringList{"新建脚本", "打开文件", "查找", "替换", "跳转到行", "停止脚本"}));

        const QString lua = m_dir.filePath(QStringLiteral("saved.lua"));
        QVERIFY(write_bytes(lua, "a=1\n"));
        QVERIFY(panel.open_file(lua));
        // Save follows the page's modified state: off after opening, on after an edit, off again
        // once written.
        QVERIFY(!panel.toolbar()->button(B::Save)->isEnabled());
        panel.current_editor()->editor()->insertAt(QStringLiteral("x"), 0, 0);
        QVERIFY(panel.toolbar()->button(B::Save)->isEnabled());
        QTest::mouseClick(panel.toolbar()->button(B::Save), Qt::LeftButton);
        QVERIFY(!panel.toolbar()->button(B::Save)->isEnabled());
        QCOMPARE(file_bytes(lua), QByteArray("xa=1\n"));

        // Back to the untitled page by closing the others; then none at all.
        panel.close_current_tab();
        panel.close_current_tab();
        QCOMPARE(panel.current_editor(), page);
        QVERIFY(panel.toolbar()->button(B::Run)->isEnabled());
        panel.close_current_tab();
        QCOMPARE(enabled(panel.toolbar()), always);
    }

    void script_buttons_send_the_page()
    {
        LeftPanel panel;
        QSignalSpy run(&panel, &LeftPanel::run_requested);
        QSignalSpy check(&panel, &LeftPanel::syntax_check_requested);
        QSignalSpy encrypt(&panel, &LeftPanel::encrypt_requested);
        QSignalSpy stop(&panel, &LeftPanel::stop_requested);
        // Without a page only stop goes out.
        Q_EMIT panel.toolbar()->run_clicked();
        Q_EMIT panel.toolbar()->syntax_check_clicked();
        Q_EMIT panel.toolbar()->encrypt_clicked();
        QTest::mouseClick(panel.toolbar()->button(B::Stop), Qt::LeftButton);
        QVERIFY(run.isEmpty() && check.isEmpty() && encrypt.isEmpty());
        QCOMPARE(stop.size(), 1);

        panel.new_file();
        QTest::mouseClick(panel.toolbar()->button(B::Run), Qt::LeftButton);
        QCOMPARE(run.size(), 1);
        QCOMPARE(run.last().at(0).toString(), QString()); // an empty page sends an empty text

        const QString lua = m_dir.filePath(QStringLiteral("sent.lua"));
        QVERIFY(write_bytes(lua, "print('x')\n"));
        QVERIFY(panel.open_file(lua));
        QTest::mouseClick(panel.toolbar()->button(B::SyntaxCheck), Qt::LeftButton);
        QCOMPARE(check.last().at(0).toString(), QStringLiteral("print('x')\n"));
        QTest::mouseClick(panel.toolbar()->button(B::Encrypt), Qt::LeftButton);
        QCOMPARE(encrypt.last().at(0).toString(), QStringLiteral("print('x')\n"));
        // Encrypt also sends the page's file path.
        QCOMPARE(encrypt.last().at(1).toString(), lua);
    }

    void saving_an_untitled_page()
    {
        LeftPanel panel;
        LuaEditorWidget *page = panel.new_file();
        page->set_text(QStringLiteral("draft"));
        // No answer is set, so the dialog is cancelled: the page keeps no path and stays modified.
        QCOMPARE(panel.save_current().outcome, page_saving::Outcome::Cancelled);
        QCOMPARE(m_dialogs, QStringList{"保存文件|Lua 脚本 (*.lua);;所有文件 (*.*)"});
        QVERIFY(page->file_path().isEmpty());
        QVERIFY(page->is_modified());

        m_save_answer = m_dir.filePath(QStringLiteral("named.lua"));
        // With an answer, the page takes that path, the tab shows the file name and the text is
        // written unchanged.
        QCOMPARE(panel.save_current().outcome, page_saving::Outcome::Saved);
        QCOMPARE(page->file_path(), m_save_answer);
        QCOMPARE(panel.editor_container()->tabText(0), QStringLiteral("named.lua"));
        QCOMPARE(file_bytes(m_save_answer), QByteArray("draft"));

        // Save as always asks, under its own title.
        m_dialogs.clear();
        m_save_answer = m_dir.filePath(QStringLiteral("copy.lua"));
        QCOMPARE(panel.save_current_as().outcome, page_saving::Outcome::Saved);
        QCOMPARE(m_dialogs.first().section(QLatin1Char('|'), 0, 0), QStringLiteral("另存为"));
        QCOMPARE(panel.editor_container()->tabText(0), QStringLiteral("copy.lua"));
    }

    // A save the user asked for that fails is logged and shown in a box naming the file and the
    // reason; the page keeps its text, its "*" and its (lack of a) path.
    void a_failed_save_is_logged_and_shown()
    {
        LeftPanel panel;
        LuaEditorWidget *page = panel.new_file();
        page->set_text(QStringLiteral("keep me"));
        // The folders in this path do not exist, so the write fails.
        m_save_answer = m_dir.filePath(QStringLiteral("no/such/folder/x.lua"));
        // Presses "确定" on the box that comes up and keeps a record of each box shown, with its
        // title and texts.
        const auto seen = modal_answer::answer({modal_answer::press(QStringLiteral("确定"))});
        QCOMPARE(panel.save_current().outcome, page_saving::Outcome::Failed);
        QCOMPARE(seen->size(), 1);
        QCOMPARE(seen->first().title, QStringLiteral("保存失败"));
        const QString shown = seen->first().texts.join(QLatin1Char('\n'));
        QVERIFY2(shown.contains(m_save_answer) && shown.contains(QStringLiteral("文件夹不存在")),
                 qPrintable(shown));
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(QStringLiteral("保存失败: ") + m_save_answer),
                 qPrintable(m_log.first()));
        QVERIFY(page->is_modified());
        // The "*" on the tab shows the page is still modified.
        QCOMPARE(panel.editor_container()->tabText(0), QStringLiteral("未命名*"));
        QVERIFY(page->file_path().isEmpty());
    }

    // A name chosen without an extension is saved as a Lua script.
    void a_name_without_an_extension_gets_lua_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << "plain" << "plain.lua";
        // A trailing dot becomes ".lua" with no second dot. A name with any extension is kept as
        // chosen.
        QTest::newRow("trailing dot") << "dotted." << "dotted.lua";
        QTest::newRow("another extension stays") << "notes.txt" << "notes.txt";
        QTest::newRow("lua stays") << "kept.lua" << "kept.lua";
    }
    void a_name_without_an_extension_gets_lua()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        LeftPanel panel;
        panel.new_file()->set_text(QStringLiteral("x = 1"));
        m_save_answer = m_dir.filePath(chosen);
        // The written name is what the page's path, the file on disk and the tab title all use.
        QCOMPARE(panel.save_current().outcome, page_saving::Outcome::Saved);
        QCOMPARE(panel.current_editor()->file_path(), m_dir.filePath(written));
        QCOMPARE(file_bytes(m_dir.filePath(written)), QByteArray("x = 1"));
        QCOMPARE(panel.editor_container()->tabText(0), written);
    }

    void opening_from_the_dialog()
    {
        LeftPanel panel;
        QSignalSpy opened(&panel, &LeftPanel::file_opened);
        // No open answer is set, so the dialog is cancelled and no tab appears.
        panel.open_file_dialog(); // cancelled
        QCOMPARE(m_dialogs, QStringList{"打开文件|Lua 脚本 (*.lua);;所有文件 (*.*)"});
        QCOMPARE(panel.editor_container()->count(), 0);

        m_open_answer = m_dir.filePath(QStringLiteral("opened.lua"));
        QVERIFY(write_bytes(m_open_answer, "x"));
        panel.open_file_dialog();
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), m_open_answer);

        // A directory cannot be opened as a script. No tab is added beyond the one already open,
        // and one log line names the path.
        m_open_answer = m_dir.path();
        panel.open_file_dialog();
        QCOMPARE(panel.editor_container()->count(), 1);
        QCOMPARE(m_log.size(), 1);
        QVERIFY2(m_log.first().startsWith(QStringLiteral("无法打开脚本: ") + m_dir.path()),
                 qPrintable(m_log.first()));
    }
};

QTEST_MAIN(TestLeftPanel)
#include "test_left_panel.moc"
