#include "common/bad_files.h"
#include "common/test_support.h"
#include "core/editor/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

using bad_files::file_bytes;
using bad_files::write_bytes;

class TestTextFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    void reads_text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("lf") << QByteArray("a\nb\n") << QStringLiteral("a\nb\n");
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n");
        QTest::newRow("lone cr") << QByteArray("a\rb\r\nc") << QStringLiteral("a\nb\nc");
        QTest::newRow("bom stays")
            << QByteArray("\xEF\xBB\xBFx = 1") << QString(QChar(0xFEFF)) + QStringLiteral("x = 1");
        QTest::newRow("chinese") << QByteArray("-- \xE4\xB8\xAD\xE6\x96\x87")
                                 << QStringLiteral("-- 中文");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void reads_text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QVERIFY(write_bytes(path(QStringLiteral("in.lua")), bytes));
        QString read;
        QString error;
        QVERIFY2(text_file::read_text(path(QStringLiteral("in.lua")), &read, &error),
                 qPrintable(error));
        QCOMPARE(read, text);
    }

    // Every refusal answers at once with a reason and leaves the caller's text alone.
    void refuses_data()
    {
        QTest::addColumn<QString>("target");
        for (const auto &[row, target] : bad_files::make(m_dir.path()))
            QTest::newRow(qPrintable(row)) << target;
    }
    void refuses()
    {
        QFETCH(QString, target);
        QString text = QStringLiteral("unchanged");
        QString error;
        QVERIFY(!text_file::read_text(target, &text, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(text, QStringLiteral("unchanged"));
    }

    void writes_lf_text_in_place_of_the_old()
    {
        const QString file = path(QStringLiteral("out.lua"));
        QVERIFY(
            write_bytes(file, QByteArray("old\r\ncontent that is longer than the new one\r\n")));
        QString error;
        QVERIFY2(text_file::write_text(file, QStringLiteral("a\nb -- 中"), &error),
                 qPrintable(error));
        QCOMPARE(file_bytes(file), QByteArray("a\nb -- \xE4\xB8\xAD"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("out.lua*")}, QDir::Files).size(), 1);
    }

#ifdef Q_OS_UNIX
    void keeps_permissions_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("0640") << 0640;
        QTest::newRow("0755") << 0755;
        QTest::newRow("0600") << 0600;
    }
    void keeps_permissions()
    {
        QFETCH(int, mode);
        const QString file = path(QStringLiteral("perm.lua"));
        QVERIFY(write_bytes(file, "x"));
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        QVERIFY(text_file::write_text(file, QStringLiteral("y"), nullptr));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    void writes_through_a_symlink_to_its_target()
    {
        const QString target = path(QStringLiteral("real.lua"));
        const QString link = path(QStringLiteral("link.lua"));
        QVERIFY(write_bytes(target, "old"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(text_file::write_text(link, QStringLiteral("new"), nullptr));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(file_bytes(target), QByteArray("new"));
    }
#endif

    // A failed save leaves whatever was on disk exactly as it was.
    void failed_writes_leave_the_file_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("read-only file") << QStringLiteral("ro.lua");
        QTest::newRow("folder vanished") << QStringLiteral("gone/x.lua");
        QTest::newRow("existing folder") << QStringLiteral("adir");
#ifdef Q_OS_UNIX
        QTest::newRow("fifo") << QStringLiteral("pipe");
#endif
    }
    void failed_writes_leave_the_file()
    {
        QFETCH(QString, name);
        const QString ro = path(QStringLiteral("ro.lua"));
        if (!QFileInfo::exists(ro)) {
            QVERIFY(write_bytes(ro, "keep me"));
            QFile::setPermissions(ro, QFileDevice::ReadOwner);
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("adir"));
#ifdef Q_OS_UNIX
        ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600);
#endif
        if (name == QLatin1String("ro.lua") && QFileInfo(ro).isWritable())
            QSKIP("running with rights that ignore file permissions");

        QString error;
        QVERIFY(!text_file::write_text(path(name), QStringLiteral("new text"), &error));
        QVERIFY(!error.isEmpty());
        if (name == QLatin1String("ro.lua"))
            QCOMPARE(file_bytes(ro), QByteArray("keep me"));
        if (name == QLatin1String("pipe"))
            QVERIFY(!QFileInfo(path(name)).isFile()); // still the FIFO, not replaced
        if (name == QLatin1String("adir"))
            QVERIFY(QFileInfo(path(name)).isDir());
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_text_file.moc"
