/*
 * Exercises the workspace list store and the explorer's file operations against real temporary
 * folders. The list tests write paths with workspace_list::write and read them back with
 * workspace_list::read. They check the exact JSON text and the error string each call returns,
 * where an empty string means success. The file operation tests call create_file, create_folder,
 * rename_entry and remove_entry on a scratch tree, then inspect the disk to prove that refused
 * calls left every entry as it was. initTestCase must run first so that the home folder used by
 * the list lies under the test's temporary root.
 */
#include "common/test_support.h"
#include "core/workspace/file_operations.h"
#include "core/workspace/workspace_list.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::read_file;
using test_support::write_file;

} // namespace

class TestWorkspaceFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots; the path test below relies on the home folder then lying
    // under temp_root, which its second check asserts.
    void initTestCase() { test_support::isolate(); }

    void list_lives_in_the_home_folder()
    {
        // Together the two checks pin the list to a fixed place under the home folder and show
        // that the home folder itself sits inside the test's temporary root, so no run touches a
        // real list.
        QCOMPARE(workspace_list::file_path(),
                 QDir::homePath() + "/.config/QRVColorPicker/workspaces.json");
        QVERIFY(workspace_list::file_path().startsWith(test_support::temp_root()));
    }

    void list_is_written_with_indent_two_and_read_back()
    {
        QTemporaryDir dir;
        // The two missing parent folders show that write creates the whole chain before writing
        // the file.
        const QString file = dir.filePath("new/folder/workspaces.json");
        // Non-ASCII text, a tab and double quotes each exercise a different part of the JSON
        // escaping.
        const QStringList paths = {"/p/项目", "/p/tab\there", "/p/\"quoted\""};
        QCOMPARE(workspace_list::write(file, paths), QString());
        const QByteArray json = read_file(file);
        // The non-ASCII path is written as raw UTF-8 rather than escaped, and each array entry
        // sits four spaces in, two per nesting level.
        QVERIFY(json.startsWith("{\n  \"workspaces\": [\n    \"/p/项目\",\n"));
        // The tab must appear as the two-character escape, not as a raw tab byte.
        QVERIFY(json.contains("\\t"));
        const workspace_list::ReadResult back = workspace_list::read(file);
        QCOMPARE(back.error, QString());
        QCOMPARE(back.paths, paths);

        // An empty list keeps the key, writes its array on one line and ends without a trailing
        // newline.
        QCOMPARE(workspace_list::write(file, {}), QString());
        QCOMPARE(read_file(file), QByteArray("{\n  \"workspaces\": []\n}"));
    }

    void bad_lists_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("paths");

        // Each row pairs broken content with the paths that read must still return next to its
        // error.
        QTest::newRow("not json") << QByteArray("{\"workspaces\": [\"/a\"") << QStringList{};
        QTest::newRow("array at the top") << QByteArray("[\"/a\"]") << QStringList{};
        QTest::newRow("workspaces not an array")
            << QByteArray("{\"workspaces\": \"/a\"}") << QStringList{};
        // Non-string entries make read report an error, yet the string entries around them survive
        // in order.
        QTest::newRow("wrong entries kept apart")
            << QByteArray("{\"workspaces\": [\"/a\", 3, null, {\"x\": 1}, \"/b\"]}")
            << QStringList{"/a", "/b"};
        // The length is given explicitly because the literal starts with a NUL byte that would
        // otherwise end it.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << QStringList{};
    }

    void bad_lists()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, paths);
        QTemporaryDir dir;
        const QString file = dir.filePath("workspaces.json");
        write_file(file, content);
        const workspace_list::ReadResult result = workspace_list::read(file);
        // Every row must report an error, even the one that still yields paths.
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.paths, paths);
    }

    void missing_or_empty_list_is_no_error()
    {
        QTemporaryDir dir;
        // A file that does not exist reads as an empty list with no error, and so does an object
        // without the workspaces key.
        QCOMPARE(workspace_list::read(dir.filePath("none.json")).error, QString());
        write_file(dir.filePath("empty.json"), "{}");
        const workspace_list::ReadResult empty = workspace_list::read(dir.filePath("empty.json"));
        QCOMPARE(empty.error, QString());
        QVERIFY(empty.paths.isEmpty());
    }

    void oversized_list_is_not_read()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("workspaces.json");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize grows the empty file to one byte past the limit without writing any content.
        QVERIFY(f.resize(workspace_list::MAX_FILE_BYTES + 1));
        f.close();
        QVERIFY(!workspace_list::read(file).error.isEmpty());
    }

    void thousands_of_paths_with_control_characters()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("workspaces.json");
        QStringList paths;
        // 5000 entries, each /p/N followed by a 0x01 byte, a newline and DEL, check that control
        // characters survive escaping and that a large list round-trips in order.
        for (int i = 0; i < 5000; ++i)
            paths << QStringLiteral("/p/%1\x01\n\x7f").arg(i);
        QCOMPARE(workspace_list::write(file, paths), QString());
        QCOMPARE(workspace_list::read(file).paths, paths);
    }

    void failed_write_keeps_the_old_list()
    {
        // The super-user ignores permission bits, so the read-only folder below would not make the
        // write fail.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        QTemporaryDir dir;
        const QString file = dir.filePath("workspaces.json");
        QCOMPARE(workspace_list::write(file, {"/old"}), QString());
        // Dropping write permission on the folder makes the second write fail, whether it would
        // replace the file in place or through a new file beside it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!workspace_list::write(file, {"/new"}).isEmpty());
        // Write permission comes back so that QTemporaryDir can delete the folder's contents when
        // the test ends.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(workspace_list::read(file).paths, QStringList{"/old"});
    }

    void create_file_never_replaces()
    {
        QTemporaryDir dir;
        write_file(dir.filePath("a.lua"), "keep me");
        // An existing name is an error, and the file's content is left untouched.
        QVERIFY(!file_operations::create_file(dir.path(), "a.lua").isEmpty());
        QCOMPARE(read_file(dir.filePath("a.lua")), QByteArray("keep me"));
        QCOMPARE(file_operations::create_file(dir.path(), "b.lua"), QString());
        QVERIFY(QFileInfo(dir.filePath("b.lua")).isFile());
        QCOMPARE(QFileInfo(dir.filePath("b.lua")).size(), 0);
    }

    void create_folder_makes_one_level_and_accepts_an_existing_one()
    {
        QTemporaryDir dir;
        QCOMPARE(file_operations::create_folder(dir.path(), "x"), QString());
        QVERIFY(QFileInfo(dir.filePath("x")).isDir());
        // A second call on a folder that already exists counts as success.
        QCOMPARE(file_operations::create_folder(dir.path(), "x"), QString());
        write_file(dir.filePath("f"), "");
        // A plain file with the same name is not accepted as the folder.
        QVERIFY(!file_operations::create_folder(dir.path(), "f").isEmpty());
    }

    // Names that would reach outside the folder, or name no entry, are refused by every
    // operation with the same message, and nothing is made anywhere.
    void hostile_names_are_refused_data()
    {
        // Each of the three operations gets the same six rows, named like "rename: dot dot", so
        // each operation's refusal is checked by its own row.
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error");
        const QString separator = QStringLiteral("名称不能包含路径分隔符");
        for (const char *operation : {"file", "folder", "rename"}) {
            // The lambda starts a row and pushes the operation column, then returns the row so the
            // name and the expected message can be chained on.
            const auto row = [operation](const char *what) -> QTestData & {
                return QTest::addRow("%s: %s", operation, what) << QString::fromLatin1(operation);
            };
            // Any name holding a separator, relative or absolute, draws the same separator
            // message.
            row("parent") << "../escaped.lua" << separator;
            // Made absolute at run time, inside the test's own folder.
            row("absolute") << "<abs>/escaped.lua" << separator;
            row("chain") << "a/b/c" << separator;
            // Names that stand for the folder itself or its parent, or are only blanks, get a
            // message that quotes the name.
            row("dot") << "." << QStringLiteral("无效的名称 '.'");
            row("dot dot") << ".." << QStringLiteral("无效的名称 '..'");
            row("blanks") << "   " << QStringLiteral("无效的名称 '   '");
        }
    }

    void hostile_names_are_refused()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QTemporaryDir dir;
        // The operations run inside the subfolder p, so an escape to its parent would land in dir,
        // where the checks below can see it.
        const QString folder = dir.filePath("p");
        write_file(folder + "/old.lua", "old");
        // The placeholder becomes the test folder's own path, so an absolute name that slipped
        // through would land in dir and nowhere else on the disk.
        name.replace("<abs>", dir.path());
        QString answer;
        if (operation == "file")
            answer = file_operations::create_file(folder, name);
        else if (operation == "folder")
            answer = file_operations::create_folder(folder, name);
        else
            answer = file_operations::rename_entry(folder + "/old.lua", name);
        QCOMPARE(answer, error);
        QCOMPARE(read_file(folder + "/old.lua"), QByteArray("old"));
        // No escaped.lua in dir catches both the parent row and the absolute row.
        QVERIFY(!QFileInfo::exists(dir.filePath("escaped.lua")));
        // No a inside p catches a chain that was partly made before being refused.
        QVERIFY(!QFileInfo::exists(folder + "/a"));
        // Hidden is included so that a created dot-file would still be counted.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"old.lua"});
        // The parent holds only p, which also shows that old.lua was not renamed out of it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"p"});
    }

    // A pipe in the list's place would block the first open of the explorer until some other
    // program writes to it.
    void a_pipe_in_place_of_the_list_is_refused_at_once()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("workspaces.json");
        // mkfifo puts a named pipe in the list's place; with no writer, a plain open for reading
        // would wait indefinitely.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        // The read runs on its own thread so the test thread can time it.
        auto reading = std::async(std::launch::async, [&file] { return workspace_list::read(file); });
        // After 20 seconds the read is taken as blocked; the future's destructor would wait on the
        // stuck thread, so the pipe's write end is opened and closed first to let it finish.
        if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Releases the blocked reader so the test can end.
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY);
            ::close(fd);
            QFAIL("reading a pipe blocked");
        }
        const workspace_list::ReadResult result = reading.get();
        // The pipe must be refused with an error and no paths, not read as an empty file.
        QVERIFY(!result.error.isEmpty());
        QVERIFY(result.paths.isEmpty());
    }

    void rename_stays_in_its_folder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        // Only a bare name that is still free is allowed; separators, dot names and names already
        // taken by a file or a folder are refused.
        QTest::newRow("plain") << "b.lua" << true;
        QTest::newRow("separator") << "../b.lua" << false;
        QTest::newRow("into a subfolder") << "sub/b.lua" << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("existing file") << "other.lua" << false;
        QTest::newRow("existing empty folder") << "empty" << false;
    }

    void rename_stays_in_its_folder()
    {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        const QString folder = dir.filePath("p");
        write_file(folder + "/a.lua", "a");
        write_file(folder + "/other.lua", "other");
        // The empty folder is a target that a replacing rename could overwrite, and sub is a place
        // that a separator name could move into.
        QDir().mkpath(folder + "/empty");
        QDir().mkpath(folder + "/sub");
        const QString error = file_operations::rename_entry(folder + "/a.lua", name);
        QCOMPARE(error.isEmpty(), allowed);
        // The source is gone only when the rename went through.
        QCOMPARE(QFileInfo::exists(folder + "/a.lua"), !allowed);
        QCOMPARE(read_file(folder + "/other.lua"), QByteArray("other"));
        QVERIFY(QFileInfo(folder + "/empty").isDir());
        QVERIFY(!QFileInfo::exists(dir.filePath("b.lua")));
        QVERIFY(!QFileInfo::exists(folder + "/sub/b.lua"));
        if (allowed)
            QCOMPARE(read_file(folder + "/" + name), QByteArray("a"));
    }

    void rename_refuses_a_separator_with_its_message()
    {
        QTemporaryDir dir;
        write_file(dir.filePath("a.lua"), "a");
        // A separator in the middle of the name draws the same message as one at the start.
        QCOMPARE(file_operations::rename_entry(dir.filePath("a.lua"), "x/y"),
                 QStringLiteral("名称不能包含路径分隔符"));
    }

    void remove_takes_links_as_links()
    {
        QTemporaryDir dir;
        const QString outside = dir.filePath("outside");
        write_file(outside + "/precious.lua", "data");
        const QString project = dir.filePath("project");
        write_file(project + "/doomed/x.lua", "x");
        // A link inside the folder to be removed points outside the tree; removing the folder must
        // delete the link, not follow it.
        QVERIFY(QFile::link(outside, project + "/doomed/link"));
        // A link standing on its own must be removed as a link, not as the folder it points at.
        QVERIFY(QFile::link(outside, project + "/folder_link"));

        QCOMPARE(file_operations::remove_entry(project + "/folder_link"), QString());
        QVERIFY(!QFileInfo(project + "/folder_link").isSymLink());
        QCOMPARE(file_operations::remove_entry(project + "/doomed"), QString());
        QVERIFY(!QFileInfo::exists(project + "/doomed"));
        // The target of both links keeps its file.
        QCOMPARE(read_file(outside + "/precious.lua"), QByteArray("data"));
        QVERIFY(QFileInfo(project).isDir());
    }

    void remove_of_a_missing_entry_fails()
    {
        QTemporaryDir dir;
        // Removing a name that is not there is reported as an error, not treated as done.
        QVERIFY(!file_operations::remove_entry(dir.filePath("none")).isEmpty());
    }
};

// Runs the slots on a core application without a GUI, which is enough for file tests.
QTEST_GUILESS_MAIN(TestWorkspaceFiles)
#include "test_workspace_files.moc"
