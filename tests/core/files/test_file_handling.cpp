/*
 * Checks how file paths are routed to a FileKind by the command-line, hand-off and drop entry
 * points. It also checks how a program's data folder is found from the program's own folder, and
 * how the recent-files list is kept in the shared config. init clears config before each test, so
 * every recent-list test starts from an empty list and sees no entries from earlier tests.
 */
#include "common/test_support.h"
#include "core/app_paths.h"
#include "core/config.h"
#include "core/file_routing.h"
#include "core/recent_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Needed so FileKind can serve as a QTest data column.
Q_DECLARE_METATYPE(FileKind)

class TestFileHandling : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    void init() { config().clear(); }

    void routing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<FileKind>("command_line");
        QTest::addColumn<FileKind>("hand_off");
        QTest::addColumn<FileKind>("drop");
        // Short aliases keep each row on one line; the three columns are command line, hand-off
        // and drop.
        const FileKind I = FileKind::Image, L = FileKind::Lua, U = FileKind::Unsupported,
                       S = FileKind::Snapshot;
        QTest::newRow("png") << "/a/b.png" << I << I << I;
        QTest::newRow("upper case") << "SHOT.PNG" << I << I << I;
        QTest::newRow("jpeg") << "x.JpEg" << I << I << I;
        QTest::newRow("bmp") << "x.bmp" << I << I << I;
        // The entry points differ: GIF counts as an image only when dropped, and hand-off opens
        // anything it does not recognise as Lua.
        QTest::newRow("gif only by drop") << "anim.gif" << U << L << I;
        QTest::newRow("lua") << "main.lua" << L << L << L;
        QTest::newRow("LUA") << "MAIN.LUA" << L << L << L;
        QTest::newRow("text") << "notes.txt" << U << L << U;
        QTest::newRow("no extension") << "/tmp/Makefile" << U << L << U;
        // Only the last path component counts, so a folder named like an image or snapshot file
        // does not make its contents one.
        QTest::newRow("dot folder") << "/tmp/x.png/readme" << U << L << U;
        QTest::newRow("snapshot") << "/s/home.qrvsnap" << S << S << S;
        QTest::newRow("SNAPSHOT") << "HOME.QRVSNAP" << S << S << S;
        QTest::newRow("snapshot folder") << "/s/a.qrvsnap/b.txt" << U << L << U;
    }
    void routing()
    {
        QFETCH(QString, path);
        QFETCH(FileKind, command_line);
        QFETCH(FileKind, hand_off);
        QFETCH(FileKind, drop);
        QCOMPARE(file_routing::for_command_line(path), command_line);
        QCOMPARE(file_routing::for_hand_off(path), hand_off);
        QCOMPARE(file_routing::for_drop(path), drop);
    }

    // A program finds its data beside itself in the build tree and in ../share/qrvcolorpicker
    // when installed; a build-tree layout wins where both exist.
    void data_folder_of_a_program_data()
    {
        QTest::addColumn<QStringList>("folders"); // made below a fresh root
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("data");
        // A scripts folder marks where the data lives: once installed it sits under share beside
        // bin, and in a build tree it sits beside the program.
        QTest::newRow("installed") << QStringList{"usr/bin", "usr/share/qrvcolorpicker/scripts"}
                                   << "usr/bin" << "usr/share/qrvcolorpicker";
        QTest::newRow("build tree") << QStringList{"build/bin/scripts"} << "build/bin"
                                    << "build/bin";
        QTest::newRow("build tree inside a prefix")
            << QStringList{"usr/bin/scripts", "usr/share/qrvcolorpicker"} << "usr/bin"
            << "usr/bin";
        // With no scripts folder anywhere, the program's own folder is returned.
        QTest::newRow("nothing anywhere") << QStringList{"opt/x"} << "opt/x" << "opt/x";
    }
    void data_folder_of_a_program()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, program);
        QFETCH(QString, data);
        // A fresh root per row, so folders from one row cannot leak into another.
        QTemporaryDir root;
        for (const QString &folder : folders)
            QVERIFY(QDir(root.path()).mkpath(folder));
        // data_dir_for is given the program's folder, not a file inside it.
        QCOMPARE(app_paths::data_dir_for(root.path() + '/' + program), root.path() + '/' + data);
    }

    void lower_extension()
    {
        // The dot is kept and the result is lower-cased; a name without a dot gives a null
        // QString.
        QCOMPARE(file_routing::lower_extension(QStringLiteral("a/B.TXT")), QStringLiteral(".txt"));
        QCOMPARE(file_routing::lower_extension(QStringLiteral("a/README")), QString());
    }

    void recent_list_keeps_ten_newest_first()
    {
        // Eleven adds: the list is capped at ten, so the first add is dropped and the newest comes
        // first.
        for (int i = 1; i <= 11; ++i)
            recent_files::add(QStringLiteral("/f%1.lua").arg(i));
        const QStringList list = recent_files::load();
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.first(), QStringLiteral("/f11.lua"));
        QCOMPARE(list.last(), QStringLiteral("/f2.lua"));
        QVERIFY(!list.contains(QStringLiteral("/f1.lua")));
    }

    void recent_list_moves_existing_entry_to_front()
    {
        recent_files::add(QStringLiteral("/a.lua"));
        recent_files::add(QStringLiteral("/b.png"));
        // Re-adding moves the entry to the front without duplicating it.
        recent_files::add(QStringLiteral("/a.lua"));
        QCOMPARE(recent_files::load(),
                 (QStringList{QStringLiteral("/a.lua"), QStringLiteral("/b.png")}));
    }

    void recent_list_survives_the_ini_store()
    {
        recent_files::add(QStringLiteral("/only one.lua"));
        // reopen rereads the stored file, proving both the entry, which contains a space, and its
        // later clearing were written out.
        config().reopen();
        QCOMPARE(recent_files::load(), QStringList{QStringLiteral("/only one.lua")});
        recent_files::clear();
        config().reopen();
        QVERIFY(recent_files::load().isEmpty());
    }

    void recent_entry_kind_is_case_sensitive()
    {
        // Unlike file_routing, which ignores case, this check accepts only a lower-case .lua.
        QVERIFY(recent_files::opens_in_editor(QStringLiteral("a.lua")));
        QVERIFY(!recent_files::opens_in_editor(QStringLiteral("a.LUA")));
    }
};

QTEST_GUILESS_MAIN(TestFileHandling)
#include "test_file_handling.moc"
