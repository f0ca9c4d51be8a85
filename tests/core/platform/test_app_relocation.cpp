/*
 * Tests app_relocation, which finds the .app bundle around the running executable, decides whether
 * to offer moving it into /Applications, and moves it there. Offer decisions are driven through a
 * FakePlatformServices installed as the platform services, which cleanup removes after every test.
 * Moves run on real temporary folders holding a small bundle and check that an old copy at the
 * target is replaced, that a move across file systems still works, and that failures report an
 * error and leave the source in place.
 */
#include "common/test_support.h"
#include "core/platform/platform.h"
#include "fake_platform_services.h"
#include "ui/platform/app_relocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates the parent folders first; true only when every byte was written.
bool write_file(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Returns empty data when the file cannot be opened, which then fails the comparison.
QByteArray read_file(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small bundle: an executable, a resource and a relative symbolic link as frameworks have.
bool make_bundle(const QString &bundle, const QByteArray &marker)
{
    // The link target is relative to Contents, so it still resolves after the whole bundle moves.
    return write_file(bundle + QStringLiteral("/Contents/MacOS/tool"), marker) &&
           write_file(bundle + QStringLiteral("/Contents/Resources/r.txt"), "res") &&
           QFile::link(QStringLiteral("MacOS/tool"), bundle + QStringLiteral("/Contents/link"));
}

} // namespace

class TestAppRelocation : public QObject
{
    Q_OBJECT

    FakePlatformServices *install_fake()
    {
        // Ownership passes to the platform layer; the returned pointer lets the test set fields
        // and read calls, and is valid until cleanup replaces the services.
        auto fake = std::make_unique<FakePlatformServices>();
        FakePlatformServices *f = fake.get();
        platform::set_platform_services(std::move(fake));
        return f;
    }

    void check_moved(const QString &target, const QByteArray &marker)
    {
        QCOMPARE(read_file(target + QStringLiteral("/Contents/MacOS/tool")), marker);
        QCOMPARE(read_file(target + QStringLiteral("/Contents/Resources/r.txt")),
                 QByteArray("res"));
        const QFileInfo link(target + QStringLiteral("/Contents/link"));
        QVERIFY(link.isSymLink());
        // symLinkTarget resolves the relative link, so it must point at the tool inside the moved
        // bundle, not at the source.
        QCOMPARE(link.symLinkTarget(),
                 QFileInfo(target + QStringLiteral("/Contents/MacOS/tool")).absoluteFilePath());
        // old.txt from the earlier copy must be gone: the target is replaced, not merged.
        QVERIFY(!QFile::exists(target + QStringLiteral("/Contents/old.txt")));
    }

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }
    // Runs after every test so no fake outlives the test that installed it.
    void cleanup() { platform::set_platform_services(nullptr); }

    void find_app_bundle_data()
    {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("bundle");
        QTest::newRow("disk image") << "/Volumes/Disk/QRV Tool.app/Contents/MacOS/tool"
                                    << "/Volumes/Disk/QRV Tool.app";
        // The innermost .app folder on the path is the one returned.
        QTest::newRow("nearest bundle wins")
            << "/x/Outer.app/Contents/Helpers/Inner.app/Contents/MacOS/h"
            << "/x/Outer.app/Contents/Helpers/Inner.app";
        // Dot segments are removed before the search.
        QTest::newRow("dots cleaned") << "/a/Tool.app/Contents/../Contents/MacOS/./tool"
                                      << "/a/Tool.app";
        QTest::newRow("no bundle") << "/usr/local/bin/tool"
                                   << "";
        // The executable itself ending in .app does not count; only a folder above it does.
        QTest::newRow("executable named .app is no folder") << "/opt/tool.app"
                                                            << "";
        // The suffix must end a folder name, so my.apps is no bundle.
        QTest::newRow("suffix in the middle") << "/opt/my.apps/bin/tool"
                                              << "";
    }
    void find_app_bundle()
    {
        QFETCH(QString, executable);
        QFETCH(QString, bundle);
        QCOMPARE(app_relocation::find_app_bundle(executable), bundle);
    }

    void candidate_data()
    {
        QTest::addColumn<bool>("macos");
        QTest::addColumn<bool>("packaged");
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("expected"); // empty: nothing offered
        const QString downloads = QStringLiteral("/Users/u/Downloads/Tool.app/Contents/MacOS/t");
        // Offered only on macOS for a packaged app whose bundle lies outside /Applications,
        // sub-folders of it included.
        QTest::newRow("offered") << true << true << downloads << "/Users/u/Downloads/Tool.app";
        QTest::newRow("not macos") << false << true << downloads << "";
        QTest::newRow("development build") << true << false << downloads << "";
        QTest::newRow("already installed")
            << true << true << "/Applications/Tool.app/Contents/MacOS/t"
            << "";
        QTest::newRow("installed in a sub-folder")
            << true << true << "/Applications/Tools/Tool.app/Contents/MacOS/t"
            << "";
        QTest::newRow("no bundle") << true << true << "/usr/local/bin/t"
                                   << "";
    }
    void candidate()
    {
        QFETCH(bool, macos);
        QFETCH(bool, packaged);
        QFETCH(QString, executable);
        QFETCH(QString, expected);
        FakePlatformServices *f = install_fake();
        f->macos = macos;
        f->packaged = packaged;
        f->executable = executable;
        const std::optional<QString> got = app_relocation::relocation_candidate();
        QCOMPARE(got.value_or(QString()), expected);
        if (expected.isEmpty()) {
            // Nothing to offer: the start-up goes on without a box and without opening anything.
            QVERIFY(check_and_move_to_applications());
            // calls stays empty, so not even the dark-mode query is made.
            QCOMPARE(f->calls, QStringList());
        }
    }

    void move_replaces_an_old_copy()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString source = root.filePath(QStringLiteral("Downloads/Tool.app"));
        const QString apps = root.filePath(QStringLiteral("Applications"));
        QVERIFY(make_bundle(source, "new"));
        QVERIFY(write_file(apps + QStringLiteral("/Tool.app/Contents/old.txt"), "old"));

        const app_relocation::MoveResult r = app_relocation::move_bundle(source, apps);
        QVERIFY2(r.ok, qPrintable(r.error));
        // A successful move leaves nothing at the source.
        QVERIFY(!QFileInfo::exists(source));
        check_moved(apps + QStringLiteral("/Tool.app"), "new");
    }

    void move_across_file_systems()
    {
        // /dev/shm is a separate memory file system on Linux, so a rename cannot cross it.
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            QSKIP("no second file system to move across");
        // The XXXXXX is replaced by a unique suffix when the folder is created.
        QTemporaryDir source_root(QStringLiteral("/dev/shm/qrv-reloc-XXXXXX"));
        QTemporaryDir apps;
        QVERIFY(source_root.isValid() && apps.isValid());
        const QString source = source_root.filePath(QStringLiteral("Tool.app"));
        QVERIFY(make_bundle(source, "copied"));
        QVERIFY(write_file(apps.filePath(QStringLiteral("Tool.app/Contents/old.txt")), "old"));

        const app_relocation::MoveResult r = app_relocation::move_bundle(source, apps.path());
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(!QFileInfo::exists(source));
        check_moved(apps.filePath(QStringLiteral("Tool.app")), "copied");
    }

    void move_failures_are_reported()
    {
        QTemporaryDir root;
        // A missing source is an ordinary failure, not a permission problem.
        const app_relocation::MoveResult missing = app_relocation::move_bundle(
            root.filePath(QStringLiteral("Gone.app")), root.filePath(QStringLiteral("apps")));
        QVERIFY(!missing.ok);
        QVERIFY(!missing.permission_denied);
        QVERIFY(!missing.error.isEmpty());

        const QString source = root.filePath(QStringLiteral("Tool.app"));
        QVERIFY(make_bundle(source, "x"));
        // A destination folder that does not exist fails the move.
        const app_relocation::MoveResult no_dest =
            app_relocation::move_bundle(source, root.filePath(QStringLiteral("no/such/dir")));
        QVERIFY(!no_dest.ok);
        QVERIFY(!no_dest.error.isEmpty());
        // A failed move leaves the bundle where it was.
        QCOMPARE(read_file(source + QStringLiteral("/Contents/MacOS/tool")), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(TestAppRelocation)
#include "test_app_relocation.moc"
