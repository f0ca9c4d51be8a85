/*
 * Tests FileExplorer, the sidebar tree of project folders, together with file_icons and the saved
 * workspace_list. make_explorer gives each test a new explorer whose name prompts, confirmations
 * and warnings are answered from ScriptedPrompts fields and recorded there. init removes the saved
 * list and builds a project folder of the test's own under a QTemporaryDir, holding b.lua, A.lua,
 * a hidden .git folder and lib/util.lua. Folders load lazily: a project shows a placeholder until
 * expanded, and a folder is watched on disk only once it is loaded and drawn, so tests wait for
 * is_watching before they change files and use QTRY for the reload that follows.
 */
#include "common/modal_answer.h"
#include "common/test_support.h"
#include "core/app_paths.h"
#include "core/workspace/workspace_list.h"
#include "ui/modules/sidebar/file_explorer.h"
#include "ui/modules/sidebar/file_icons.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::read_file;
using test_support::write_file;

// Column-0 texts of the direct children, in tree order, so sort order is part of every comparison.
QStringList child_texts(const QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Separators become "-" so that a whole menu layout compares as one list.
QStringList menu_texts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// First action with exactly this text, or nullptr.
QAction *menu_action(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Answers the explorer's dialogs with fixed replies and records what they asked.
struct ScriptedPrompts
{
    // nullopt is a cancelled dialog; an empty QString is an accepted empty entry.
    std::optional<QString> answer;
    bool confirm = true;
    QStringList asked;
    QStringList warnings;

    // The lambdas capture this, so the struct must outlive the explorer's use of them. Questions
    // are recorded as title|label|default text, confirmations as title|text, warnings as
    // title|text.
    FileExplorer::Prompts make()
    {
        FileExplorer::Prompts p;
        p.ask_text = [this](const QString &title, const QString &label, const QString &text) {
            asked << title + "|" + label + "|" + text;
            return answer;
        };
        p.confirm = [this](const QString &title, const QString &text) {
            asked << title + "|" + text;
            return confirm;
        };
        p.warn = [this](const QString &title, const QString &text) {
            warnings << title + "|" + text;
        };
        return p;
    }
};

// Reads what the explorer has saved to disk, to check persistence apart from the tree.
QStringList saved_list()
{
    return workspace_list::read(workspace_list::file_path()).paths;
}

} // namespace

class TestFileExplorer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the current test's project folder, set by init.
    QString m_project;
    ScriptedPrompts m_prompts;

    // m_prompts is reset before make(), so each explorer starts with empty records; the lambdas
    // point at this one member, which stays put.
    std::unique_ptr<FileExplorer> make_explorer()
    {
        auto explorer = std::make_unique<FileExplorer>();
        m_prompts = ScriptedPrompts();
        explorer->set_prompts(m_prompts.make());
        return explorer;
    }

    // Adding and expanding loads the project, and the wait covers the watch that starts after
    // drawing. A missing watch only warns, so the assertion that depends on it is the one that
    // fails.
    QTreeWidgetItem *expanded_project(FileExplorer &explorer)
    {
        explorer.add_workspace(m_project);
        QTreeWidgetItem *node = explorer.project_item(m_project);
        node->setExpanded(true);
        // A loaded folder is watched once it has been drawn; changes before that go unseen.
        if (!QTest::qWaitFor([&explorer, this] { return explorer.is_watching(m_project); }))
            qWarning("the project folder was never watched: changes on disk will go unseen");
        return node;
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // The project folder is named after the test function, so tests never share a folder, and
    // removeRecursively clears what an earlier run of the same test left.
    void init()
    {
        QFile::remove(workspace_list::file_path());
        m_project = m_dir.filePath(QStringLiteral("proj%1").arg(QTest::currentTestFunction()));
        QDir(m_project).removeRecursively();
        write_file(m_project + "/b.lua", "b");
        write_file(m_project + "/A.lua", "a");
        write_file(m_project + "/.git/config");
        write_file(m_project + "/lib/util.lua");
    }

    // A trailing slash, a file inside the project and a missing folder add nothing more; the
    // project shows a loading placeholder and is not yet loaded.
    void projects_are_added_once()
    {
        auto explorer = make_explorer();
        QVERIFY(explorer->hint()->isVisibleTo(explorer.get()));
        explorer->add_workspace(m_project);
        explorer->add_workspace(m_project + "/");
        explorer->add_workspace(m_project + "/b.lua");
        explorer->add_workspace(m_dir.filePath("missing"));
        QCOMPARE(explorer->project_paths(), QStringList{m_project});
        QVERIFY(!explorer->hint()->isVisibleTo(explorer.get()));
        QTreeWidgetItem *node = explorer->project_item(m_project);
        QCOMPARE(node->text(0), QFileInfo(m_project).fileName());
        QCOMPARE(child_texts(node), QStringList{"加载中..."});
        QVERIFY(node->data(0, FileExplorer::ROLE_IS_PROJECT).toBool());
        QVERIFY(!node->data(0, FileExplorer::ROLE_LOADED).toBool());
        QCOMPARE(saved_list(), QStringList{m_project});

        // The root's fileName is empty, so its node shows "/"; the saved list keeps the order in
        // which projects were added.
        explorer->add_workspace("/");
        QCOMPARE(explorer->project_item("/")->text(0), QStringLiteral("/"));
        QCOMPARE(saved_list(), (QStringList{m_project, "/"}));
    }

    // Folders come before files and names sort case-insensitively, giving lib, A.lua, b.lua; the
    // hidden .git is left out.
    void folders_list_sorted_without_hidden_entries()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QCOMPARE(child_texts(node), (QStringList{"lib", "A.lua", "b.lua"}));
        QTreeWidgetItem *lib = node->child(0);
        QVERIFY(lib->data(0, FileExplorer::ROLE_IS_DIR).toBool());
        QVERIFY(!lib->data(0, FileExplorer::ROLE_IS_PROJECT).toBool());
        // An unloaded subfolder holds one blank child with no path, which gives it an expander
        // without reading the disk.
        QCOMPARE(child_texts(lib), QStringList{QString()});
        QCOMPARE(lib->child(0)->data(0, FileExplorer::ROLE_PATH).toString(), QString());
        QTRY_VERIFY(explorer->is_watching(m_project));
        // Each icon is drawn once and shared.
        QCOMPARE(node->child(1)->icon(0).cacheKey(), node->child(2)->icon(0).cacheKey());
        QVERIFY(!node->child(1)->icon(0).isNull());
    }

    // Icons are chosen by extension without regard to case; a name with no extension or an unknown
    // one gets file.svg.
    void icon_files_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::newRow("lua") << "main.LUA"
                             << "lua.svg";
        QTest::newRow("ts") << "a.ts"
                            << "javascript.svg";
        QTest::newRow("log") << "run.log"
                             << "text.svg";
        QTest::newRow("zsh") << "rc.zsh"
                             << "shell.svg";
        QTest::newRow("webp") << "x.webp"
                              << "image.svg";
        QTest::newRow("7z") << "x.7z"
                            << "archive.svg";
        QTest::newRow("python") << "tool.py"
                                << "python.svg";
        QTest::newRow("unknown") << "x.unknown"
                                 << "file.svg";
        QTest::newRow("none") << "Makefile"
                              << "file.svg";
    }

    void icon_files()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QCOMPARE(file_icons::icon_file_for(name), icon);
    }

    // The base dir is pointed at a temporary tree holding a red file.svg and an invalid lua.svg.
    void missing_icons_fall_back()
    {
        QTemporaryDir tree;
        write_file(tree.filePath("assets/icons/file_icons/file.svg"),
                   "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'>"
                   "<rect width='16' height='16' fill='red'/></svg>");
        write_file(tree.filePath("assets/icons/file_icons/lua.svg"), "not an svg at all");
        const QString runtime = app_paths::base_dir();
        app_paths::set_base_dir(tree.path());
        const QIcon fallback = file_icons::icon_for("a.json");
        const QIcon rejected = file_icons::icon_for("a.lua");
        QFile::remove(tree.filePath("assets/icons/file_icons/file.svg"));
        app_paths::set_base_dir(tree.filePath("nothing"));
        const QIcon none = file_icons::icon_for("a.json");
        // The real base dir is put back before any assertion, so a failing check cannot leave
        // later tests reading icons from the temporary tree.
        app_paths::set_base_dir(runtime);
        QVERIFY(!fallback.isNull());
        // The fallback is the red square, so the pixel in the middle of a 16-pixel render is red.
        QCOMPARE(fallback.pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::red));
        // A file neither the SVG renderer nor the icon loader takes still leaves an icon.
        QVERIFY(!rejected.isNull());
        // With no icon files at all, the result is a null icon.
        QVERIFY(none.isNull());
    }

    // Double-clicking a file emits its absolute path once; double-clicking a folder or a project
    // loads it and toggles it open or shut without emitting anything.
    void double_click_opens_files_and_flips_folders()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QSignalSpy selected(explorer.get(), &FileExplorer::file_selected);
        Q_EMIT explorer->tree()->itemDoubleClicked(node->child(1), 0);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected[0][0].toString(), m_project + "/A.lua");
        QTreeWidgetItem *lib = node->child(0);
        Q_EMIT explorer->tree()->itemDoubleClicked(lib, 0);
        QVERIFY(lib->isExpanded());
        QCOMPARE(child_texts(lib), QStringList{"util.lua"});
        Q_EMIT explorer->tree()->itemDoubleClicked(lib, 0);
        QVERIFY(!lib->isExpanded());
        node->setExpanded(false);
        Q_EMIT explorer->tree()->itemDoubleClicked(node, 0);
        QVERIFY(node->isExpanded());
        QCOMPARE(selected.size(), 1);
    }

    // Menus depend on the kind of item; nullptr stands for a click on empty space.
    void context_menus_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("file") << "file"
                              << QStringList{"打开",   "-",   "在 Finder 中显示", "复制路径", "-",
                                             "重命名", "删除"};
        QTest::newRow("folder") << "folder" << QStringList{"新建文件",         "新建文件夹", "-",
                                                           "在 Finder 中显示", "复制路径",   "-",
                                                           "重命名",           "删除"};
        QTest::newRow("project") << "project"
                                 << QStringList{"新建文件",         "新建文件夹", "-",
                                                "在 Finder 中显示", "复制路径",   "-",
                                                "在项目中查找...",  "-",          "从工作区移除"};
        QTest::newRow("empty space") << "empty" << QStringList{"添加文件夹"};
    }

    void context_menus()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, entries);
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QTreeWidgetItem *item = kind == "file"      ? node->child(1)
                                : kind == "folder"  ? node->child(0)
                                : kind == "project" ? node
                                                    : nullptr;
        // The menu is returned to the caller, who owns it, hence the unique_ptr.
        std::unique_ptr<QMenu> menu(explorer->build_context_menu(item));
        QVERIFY(menu);
        QCOMPARE(menu_texts(menu.get()), entries);
    }

    // The loading placeholder under an unexpanded project is not a real entry and gets no menu.
    void placeholders_get_no_menu()
    {
        auto explorer = make_explorer();
        explorer->add_workspace(m_project);
        QTreeWidgetItem *placeholder = explorer->project_item(m_project)->child(0);
        QVERIFY(!explorer->build_context_menu(placeholder));
    }

    // File entries open and copy the absolute path, the project entry asks for a search in the
    // project folder, and the empty-space entry asks for a folder to add.
    void menu_entries_act()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QSignalSpy selected(explorer.get(), &FileExplorer::file_selected);
        QSignalSpy find(explorer.get(), &FileExplorer::find_in_folder_requested);
        QSignalSpy add(explorer.get(), &FileExplorer::open_folder_clicked);

        std::unique_ptr<QMenu> file_menu(explorer->build_context_menu(node->child(1)));
        menu_action(file_menu.get(), "打开")->trigger();
        QCOMPARE(selected.value(0).value(0).toString(), m_project + "/A.lua");
        menu_action(file_menu.get(), "复制路径")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), m_project + "/A.lua");

        std::unique_ptr<QMenu> project_menu(explorer->build_context_menu(node));
        menu_action(project_menu.get(), "在项目中查找...")->trigger();
        QCOMPARE(find.value(0).value(0).toString(), m_project);

        std::unique_ptr<QMenu> empty_menu(explorer->build_context_menu(nullptr));
        menu_action(empty_menu.get(), "添加文件夹")->trigger();
        QCOMPARE(add.size(), 1);
    }

    void new_file_in_a_collapsed_folder_reloads_and_expands_it()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *lib = expanded_project(*explorer)->child(0);
        QVERIFY(!lib->isExpanded());
        m_prompts.answer = QStringLiteral("new.lua");
        // The prompt starts empty. Creating a file reloads the folder, so lib is looked up again
        // rather than kept as the old pointer, and it is now expanded and sorted.
        explorer->new_file_in(lib);
        QCOMPARE(m_prompts.asked, QStringList{"新建文件|文件名:|"});
        QVERIFY(QFileInfo(m_project + "/lib/new.lua").isFile());
        lib = explorer->find_item(m_project + "/lib");
        QVERIFY(lib->isExpanded());
        QCOMPARE(child_texts(lib), (QStringList{"new.lua", "util.lua"}));
        QVERIFY(m_prompts.warnings.isEmpty());
    }

    // An existing name fails with a single warning and leaves the old file's content as it was.
    void new_file_over_an_existing_one_warns_and_keeps_it()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        m_prompts.answer = QStringLiteral("b.lua");
        explorer->new_file_in(node);
        QCOMPARE(m_prompts.warnings.size(), 1);
        QVERIFY(m_prompts.warnings[0].startsWith("错误|创建文件失败: "));
        QCOMPARE(read_file(m_project + "/b.lua"), QByteArray("b"));
    }

    // A cancelled prompt and an empty name are both ignored, for new folders, new files and
    // renames alike, without any warning.
    void cancelled_or_empty_names_do_nothing()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        m_prompts.answer = std::nullopt;
        explorer->new_folder_in(node);
        m_prompts.answer = QString();
        explorer->new_file_in(node);
        explorer->rename_item(explorer->find_item(m_project + "/b.lua"));
        QCOMPARE(QDir(m_project).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"A.lua", "b.lua", "lib"}));
        QVERIFY(m_prompts.warnings.isEmpty());
    }

    // The new folder sorts among the folders, ahead of the files.
    void new_folder_is_made_and_shown()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        m_prompts.answer = QStringLiteral("x");
        explorer->new_folder_in(node);
        QCOMPARE(m_prompts.asked, QStringList{"新建文件夹|文件夹名:|"});
        QVERIFY(QFileInfo(m_project + "/x").isDir());
        QCOMPARE(child_texts(explorer->project_item(m_project)),
                 (QStringList{"lib", "x", "A.lua", "b.lua"}));
    }

    // Whatever is typed, the three operations stay inside the folder they were asked in.
    void hostile_names_stay_inside_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");
        // Every operation gets the same five names, so the table has 15 rows; names with a
        // separator share one message, while ".." and blanks are reported with the name quoted.
        const QString separator = QStringLiteral("名称不能包含路径分隔符");
        const struct
        {
            const char *operation;
            const char *failure;
        } operations[] = {{"new file", "创建文件失败: "},
                          {"new folder", "创建文件夹失败: "},
                          {"rename", "重命名失败: "}};
        for (const auto &op : operations) {
            const QString prefix = QStringLiteral("错误|") + QString::fromUtf8(op.failure);
            // Each row is named after its operation and the case, and carries the operation as its
            // first column.
            const auto row = [&op](const char *what) -> QTestData & {
                return QTest::addRow("%s: %s", op.operation, what)
                       << QString::fromLatin1(op.operation);
            };
            row("parent") << "../escaped.lua" << prefix + separator;
            row("absolute") << "<abs>/escaped.lua" << prefix + separator;
            row("chain") << "a/b/c" << prefix + separator;
            row("dot dot") << ".." << prefix + QStringLiteral("无效的名称 '..'");
            row("blanks") << "  " << prefix + QStringLiteral("无效的名称 '  '");
        }
    }

    void hostile_names_stay_inside()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(QString, warning);
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        // The "<abs>" marker becomes the temporary dir's own path, so the absolute name points
        // where escaped.lua is checked for.
        m_prompts.answer = name.replace("<abs>", m_dir.path());
        if (operation == "new file")
            explorer->new_file_in(node);
        else if (operation == "new folder")
            explorer->new_folder_in(node);
        else
            explorer->rename_item(explorer->find_item(m_project + "/b.lua"));
        // One warning exactly, nothing made outside the project, and the project's entries, hidden
        // ones included, left as they were.
        QCOMPARE(m_prompts.warnings, QStringList{warning});
        QVERIFY(!QFileInfo::exists(m_dir.filePath("escaped.lua")));
        QCOMPARE(QDir(m_project).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 (QStringList{".git", "A.lua", "b.lua", "lib"}));
    }

    void rename_within_the_folder()
    {
        auto explorer = make_explorer();
        expanded_project(*explorer);
        m_prompts.answer = QStringLiteral("c.lua");
        explorer->rename_item(explorer->find_item(m_project + "/b.lua"));
        // The rename prompt starts with the current name.
        QCOMPARE(m_prompts.asked, QStringList{"重命名|新名称:|b.lua"});
        QCOMPARE(read_file(m_project + "/c.lua"), QByteArray("b"));
        QCOMPARE(child_texts(explorer->project_item(m_project)),
                 (QStringList{"lib", "A.lua", "c.lua"}));

        m_prompts.answer = QStringLiteral("../escaped.lua");
        explorer->rename_item(explorer->find_item(m_project + "/c.lua"));
        QCOMPARE(m_prompts.warnings, QStringList{"错误|重命名失败: 名称不能包含路径分隔符"});
        QVERIFY(QFileInfo(m_project + "/c.lua").isFile());
        QVERIFY(!QFileInfo::exists(m_dir.filePath("escaped.lua")));
    }

    // Declining leaves the folder; confirming removes it with its contents and nothing else.
    void delete_asks_and_removes_only_the_entry()
    {
        auto explorer = make_explorer();
        expanded_project(*explorer);
        m_prompts.confirm = false;
        explorer->delete_item(explorer->find_item(m_project + "/lib"));
        QCOMPARE(m_prompts.asked, QStringList{"确认删除|确定要删除 'lib' 吗？"});
        QVERIFY(QFileInfo(m_project + "/lib/util.lua").isFile());

        m_prompts.confirm = true;
        explorer->delete_item(explorer->find_item(m_project + "/lib"));
        QVERIFY(!QFileInfo::exists(m_project + "/lib"));
        QCOMPARE(child_texts(explorer->project_item(m_project)), (QStringList{"A.lua", "b.lua"}));
        QVERIFY(QFileInfo(m_project + "/b.lua").isFile());
    }

    // A change on disk reloads the open project, keeps open subfolders open and reloads them too,
    // so a file deleted two levels down also drops out of the tree.
    void changes_on_disk_reload_expanded_folders()
    {
        write_file(m_project + "/lib/inner/deep.lua");
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QTreeWidgetItem *lib = node->child(0);
        lib->setExpanded(true);
        explorer->find_item(m_project + "/lib/inner")->setExpanded(true);
        QCOMPARE(child_texts(explorer->find_item(m_project + "/lib/inner")),
                 QStringList{"deep.lua"});

        write_file(m_project + "/added.lua");
        QTRY_COMPARE(child_texts(explorer->project_item(m_project)),
                     (QStringList{"lib", "A.lua", "added.lua", "b.lua"}));
        // The subfolders that were open stay open.
        QVERIFY(explorer->find_item(m_project + "/lib")->isExpanded());
        QVERIFY(explorer->find_item(m_project + "/lib/inner")->isExpanded());
        QVERIFY(explorer->find_item(m_project + "/lib/inner/deep.lua"));

        QFile::remove(m_project + "/lib/inner/deep.lua");
        QTRY_VERIFY(!explorer->find_item(m_project + "/lib/inner/deep.lua"));
    }

    // A change in a collapsed, watched folder only marks it unloaded; its stale children stay
    // until the next expansion reads the disk.
    void collapsed_folders_reload_at_their_next_expansion()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *lib = expanded_project(*explorer)->child(0);
        lib->setExpanded(true);
        lib->setExpanded(false);
        // A loaded folder is watched once it has been drawn.
        QTRY_VERIFY(explorer->is_watching(m_project + "/lib"));
        write_file(m_project + "/lib/later.lua");
        QTRY_VERIFY(!lib->data(0, FileExplorer::ROLE_LOADED).toBool());
        QCOMPARE(child_texts(lib), QStringList{"util.lua"});
        lib->setExpanded(true);
        QCOMPARE(child_texts(lib), (QStringList{"later.lua", "util.lua"}));
    }

    // A folder that is deleted and made again must be watched anew after it is expanded, or the
    // second file would go unseen.
    void a_folder_made_anew_is_watched_again()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *lib = expanded_project(*explorer)->child(0);
        lib->setExpanded(true);
        QTRY_VERIFY(explorer->is_watching(m_project + "/lib"));
        QDir(m_project + "/lib").removeRecursively();
        QTRY_COMPARE(child_texts(explorer->project_item(m_project)),
                     (QStringList{"A.lua", "b.lua"}));
        write_file(m_project + "/lib/again.lua");
        QTRY_VERIFY(explorer->find_item(m_project + "/lib"));
        explorer->find_item(m_project + "/lib")->setExpanded(true);
        QTRY_VERIFY(explorer->is_watching(m_project + "/lib"));
        write_file(m_project + "/lib/later.lua");
        QTRY_COMPARE(child_texts(explorer->find_item(m_project + "/lib")),
                     (QStringList{"again.lua", "later.lua"}));
    }

    // A project folder removed from disk is replaced by one warning child.
    void vanished_project_says_so()
    {
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QDir(m_project).removeRecursively();
        QTRY_COMPARE(child_texts(node), QStringList{"⚠️ 文件夹不存在"});
    }

    void unreadable_folder_says_no_access()
    {
        // The superuser can read a folder with no permissions, so the test would pass for the
        // wrong reason.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        auto explorer = make_explorer();
        QTreeWidgetItem *lib = expanded_project(*explorer)->child(0);
        QFile::setPermissions(m_project + "/lib", {});
        lib->setExpanded(true);
        // Permissions come back before the assertion, so a failure still leaves the folder
        // removable for QTemporaryDir.
        QFile::setPermissions(m_project + "/lib",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(child_texts(lib), QStringList{"⚠️ 无访问权限"});
    }

    // Removing a project drops its node, its watches and its saved entry, shows the hint again and
    // deletes nothing on disk.
    void removing_a_project_keeps_its_files()
    {
        auto explorer = make_explorer();
        expanded_project(*explorer)->child(0)->setExpanded(true);
        explorer->remove_workspace(m_project);
        QVERIFY(explorer->project_paths().isEmpty());
        QVERIFY(explorer->hint()->isVisibleTo(explorer.get()));
        QVERIFY(!explorer->is_watching(m_project));
        QVERIFY(!explorer->is_watching(m_project + "/lib"));
        QCOMPARE(saved_list(), QStringList{});
        QVERIFY(QFileInfo(m_project + "/lib/util.lua").isFile());
    }

    // A saved folder that no longer exists is dropped, and the list is written again without it;
    // write returns an empty string on success.
    void saved_projects_come_back_and_gone_ones_drop_out()
    {
        const QString other = m_dir.filePath("other");
        QDir().mkpath(other);
        QCOMPARE(workspace_list::write(workspace_list::file_path(),
                                       {m_project, m_dir.filePath("gone"), other}),
                 QString());
        auto explorer = make_explorer();
        QCOMPARE(explorer->project_paths(), (QStringList{m_project, other}));
        QCOMPARE(saved_list(), (QStringList{m_project, other}));
        QCOMPARE(explorer->tree()->topLevelItemCount(), 2);
    }

    // An unparsable list logs a warning, loads nothing and is not rewritten, so the user's file
    // survives.
    void unreadable_saved_list_warns_and_is_left_alone()
    {
        const QByteArray broken = "{\"workspaces\": [\"" + m_project.toUtf8() + "\", 7, ";
        write_file(workspace_list::file_path(), broken);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[WARNING\\] 加载工作区配置失败: ")));
        auto explorer = make_explorer();
        QVERIFY(explorer->project_paths().isEmpty());
        QCOMPARE(read_file(workspace_list::file_path()), broken);

        // Entries of the wrong type are passed over; the readable ones stay.
        write_file(workspace_list::file_path(),
                   "{\"workspaces\": [\"" + m_project.toUtf8() + "\", 7, {\"a\": []}]}");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[WARNING\\] 加载工作区配置失败: ")));
        auto second = make_explorer();
        QCOMPARE(second->project_paths(), QStringList{m_project});
    }

    // Only local folders are taken from a drop; a file and a non-local URL are passed over.
    void dropped_folders_become_projects()
    {
        auto explorer = make_explorer();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_project + "/b.lua"), QUrl::fromLocalFile(m_project),
                      QUrl(QStringLiteral("https://127.0.0.1/x"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(explorer.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(explorer.get(), &drop);
        QCOMPARE(explorer->project_paths(), QStringList{m_project});
    }

    // A project inside another shows the same folder twice; a change on disk reaches both.
    void nested_projects_both_follow_the_disk()
    {
        auto explorer = make_explorer();
        expanded_project(*explorer);
        const QString inner = m_project + "/lib";
        explorer->add_workspace(inner);
        explorer->project_item(inner)->setExpanded(true);
        explorer->find_item(m_project + "/lib")->setExpanded(true);
        QCOMPARE(explorer->find_items(inner).size(), 2);
        QTRY_VERIFY(explorer->is_watching(inner));

        write_file(inner + "/fresh.lua");
        QTRY_COMPARE(child_texts(explorer->project_item(inner)),
                     (QStringList{"fresh.lua", "util.lua"}));
        QTRY_COMPARE(child_texts(explorer->find_item(m_project + "/lib")),
                     (QStringList{"fresh.lua", "util.lua"}));

        // An operation in one shows in the other at once.
        m_prompts.answer = QStringLiteral("made.lua");
        // Creating a file through one node updates every node showing that folder right away,
        // without waiting for the watcher.
        explorer->new_file_in(explorer->project_item(inner));
        for (QTreeWidgetItem *node : explorer->find_items(inner))
            QCOMPARE(child_texts(node), (QStringList{"fresh.lua", "made.lua", "util.lua"}));
    }

    // Covers the recreated project both while it is shown open and while it is folded.
    void a_project_made_again_comes_back_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("shown open") << true;
        QTest::newRow("folded") << false;
    }

    void a_project_made_again_comes_back()
    {
        QFETCH(bool, expanded);
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QTRY_VERIFY(explorer->is_watching(m_project));
        QDir(m_project).removeRecursively();
        QTRY_COMPARE(child_texts(node), QStringList{"⚠️ 文件夹不存在"});
        if (!expanded)
            node->setExpanded(false);
        write_file(m_project + "/back.lua");
        if (expanded) {
            // The watcher of the nearest remaining parent tells.
            QTRY_COMPARE(child_texts(node), QStringList{"back.lua"});
            write_file(m_project + "/later.lua");
            QTRY_COMPARE(child_texts(node), (QStringList{"back.lua", "later.lua"}));
        } else {
            // The pause lets any disk events arrive while the node is folded; expanding it
            // afterwards must still read the new file.
            QTest::qWait(50);
            node->setExpanded(true);
            QCOMPARE(child_texts(node), QStringList{"back.lua"});
        }
    }

    // Many saved projects open without a watch each: a folder is watched once it is loaded.
    void saved_projects_are_watched_only_once_opened()
    {
        // Three hundred saved projects are loaded without any watch; processEvents lets queued
        // work run before the check, and only the project that is expanded gets watched.
        QStringList paths;
        for (int i = 0; i < 300; ++i) {
            paths << m_dir.filePath(QStringLiteral("many/p%1").arg(i));
            QDir().mkpath(paths.last());
        }
        QCOMPARE(workspace_list::write(workspace_list::file_path(), paths), QString());
        auto explorer = make_explorer();
        QCOMPARE(explorer->project_paths(), paths);
        QCOMPARE(explorer->tree()->topLevelItemCount(), 300);
        QVERIFY(!explorer->hint()->isVisibleTo(explorer.get()));
        QCoreApplication::processEvents();
        for (const QString &path : std::as_const(paths))
            QVERIFY(!explorer->is_watching(path));
        explorer->project_item(paths[7])->setExpanded(true);
        QTRY_VERIFY(explorer->is_watching(paths[7]));
        QVERIFY(!explorer->is_watching(paths[8]));
    }

    // Entries whose names are not UTF-8 are shown marked and left alone: no path that would
    // reach another entry or none, no menu, and keys do nothing to them.
    void names_that_are_not_utf8_are_left_alone()
    {
        // POSIX calls make names whose bytes are not valid UTF-8, which a QString path could not
        // express; O_EXCL fails if the file already exists.
        const QByteArray raw = QFile::encodeName(m_project) + "/bad\xff.lua";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        QCOMPARE(::mkdir((QFile::encodeName(m_project) + "/dir\xfe").constData(), 0700), 0);
        auto explorer = make_explorer();
        QTreeWidgetItem *node = expanded_project(*explorer);
        QTreeWidgetItem *bad_file = nullptr;
        QTreeWidgetItem *bad_folder = nullptr;
        for (int i = 0; i < node->childCount(); ++i) {
            QTreeWidgetItem *child = node->child(i);
            if (child->text(0).startsWith(QStringLiteral("⚠️ bad")))
                bad_file = child;
            if (child->text(0).startsWith(QStringLiteral("⚠️ dir")))
                bad_folder = child;
        }
        // Both entries show with a warning mark and a tooltip, with no path, no children and no
        // menu.
        QVERIFY(bad_file && bad_folder);
        QVERIFY(!bad_file->toolTip(0).isEmpty());
        QCOMPARE(bad_file->data(0, FileExplorer::ROLE_PATH).toString(), QString());
        QCOMPARE(bad_folder->childCount(), 0);
        QVERIFY(!explorer->build_context_menu(bad_file));

        QSignalSpy selected(explorer.get(), &FileExplorer::file_selected);
        explorer->tree()->setCurrentItem(bad_file);
        // Return, F2 and Delete on the marked file emit nothing, ask nothing, and leave it on
        // disk.
        for (const int key : {int(Qt::Key_Return), int(Qt::Key_F2), int(Qt::Key_Delete)})
            QTest::keyClick(explorer->tree(), Qt::Key(key));
        QVERIFY(selected.isEmpty());
        QVERIFY(m_prompts.asked.isEmpty());
        QCOMPARE(::access(raw.constData(), F_OK), 0);
    }

    void keys_open_rename_and_delete()
    {
        auto explorer = make_explorer();
        expanded_project(*explorer);
        QTreeWidget *tree = explorer->tree();
        QSignalSpy selected(explorer.get(), &FileExplorer::file_selected);

        tree->setCurrentItem(explorer->find_item(m_project + "/A.lua"));
        QTest::keyClick(tree, Qt::Key_Return);
        QCOMPARE(selected.value(0).value(0).toString(), m_project + "/A.lua");

        QTreeWidgetItem *lib = explorer->find_item(m_project + "/lib");
        tree->setCurrentItem(lib);
        // Keypad Enter, which arrives with KeypadModifier, expands a folder just as Return opens a
        // file.
        QTest::keyClick(tree, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(lib->isExpanded());

        m_prompts.answer = QStringLiteral("renamed.lua");
        tree->setCurrentItem(explorer->find_item(m_project + "/b.lua"));
        QTest::keyClick(tree, Qt::Key_F2);
        QCOMPARE(m_prompts.asked, QStringList{"重命名|新名称:|b.lua"});
        QCOMPARE(read_file(m_project + "/renamed.lua"), QByteArray("b"));

        // Records are cleared so each question can be compared by itself.
        m_prompts.asked.clear();
        m_prompts.confirm = false;
        tree->setCurrentItem(explorer->find_item(m_project + "/renamed.lua"));
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(m_prompts.asked, QStringList{"确认删除|确定要删除 'renamed.lua' 吗？"});
        QVERIFY(QFileInfo::exists(m_project + "/renamed.lua"));
        m_prompts.confirm = true;
        QTest::keyClick(tree, Qt::Key_Delete);
        QVERIFY(!QFileInfo::exists(m_project + "/renamed.lua"));

        // A project is neither renamed nor deleted from the keyboard.
        m_prompts.asked.clear();
        tree->setCurrentItem(explorer->project_item(m_project));
        QTest::keyClick(tree, Qt::Key_F2);
        QTest::keyClick(tree, Qt::Key_Delete);
        QVERIFY(m_prompts.asked.isEmpty());
        QVERIFY(QFileInfo(m_project).isDir());
    }

    // The empty-tree hint is placed above the tree, within the top quarter of the widget.
    void the_empty_hint_sits_at_the_top()
    {
        auto explorer = make_explorer();
        explorer->resize(220, 600);
        explorer->show();
        QVERIFY(QTest::qWaitForWindowExposed(explorer.get()));
        QVERIFY(explorer->hint()->isVisible());
        QVERIFY(explorer->hint()->geometry().top() < explorer->tree()->geometry().top());
        QVERIFY(explorer->hint()->geometry().top() < explorer->height() / 4);
    }

    // The real question box: the name shows as typed, never as markup, on the theme's badge.
    void delete_question_shows_the_name_as_plain_text()
    {
        write_file(m_project + "/<b>x.lua", "x");
        FileExplorer explorer;
        explorer.add_workspace(m_project);
        explorer.project_item(m_project)->setExpanded(true);
        QTreeWidgetItem *item = explorer.find_item(m_project + "/<b>x.lua");
        QVERIFY(item);
        Qt::TextFormat format = Qt::AutoText;
        bool themed_icon = false;
        const auto seen = modal_answer::answer({[&](QWidget *box) {
            auto *message = qobject_cast<QMessageBox *>(box);
            QVERIFY(message);
            format = message->textFormat();
            // A themed icon means no standard icon but a pixmap that has been set.
            themed_icon = message->icon() == QMessageBox::NoIcon && !message->iconPixmap().isNull();
            message->button(QMessageBox::No)->click();
        }});
        explorer.delete_item(item);
        QCOMPARE(seen->size(), 1);
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(seen->first().texts.contains(QStringLiteral("确定要删除 '<b>x.lua' 吗？")));
        QVERIFY(themed_icon);
        QVERIFY(QFileInfo::exists(m_project + "/<b>x.lua"));
    }
};

QTEST_MAIN(TestFileExplorer)
#include "test_file_explorer.moc"
