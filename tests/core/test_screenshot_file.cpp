/*
 * Tests screenshot_file: the name it derives from a time, and save, which creates the target
 * folder with any missing parents, writes the bytes under that name and reports failure through a
 * non-empty error instead of a path. The store is isolated under the test folder before any case
 * runs.
 */
#include "common/test_support.h"
#include "core/screenshot_file.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>

class TestScreenshotFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void name_is_the_local_time_to_the_second()
    {
        const QDateTime time(QDate(2026, 1, 2), QTime(3, 4, 5, 678));
        // Milliseconds are dropped: 03:04:05.678 on 2026-01-02 gives IMG_20260102030405.png,
        // fourteen digits of local time.
        QCOMPARE(screenshot_file::file_name(time), QStringLiteral("IMG_20260102030405.png"));
        QVERIFY(QRegularExpression(QStringLiteral("^IMG_\\d{14}\\.png$"))
                    .match(screenshot_file::file_name(QDateTime::currentDateTime()))
                    .hasMatch());
    }

    void writes_the_bytes_into_a_new_folder()
    {
        const QString folder = test_support::temp_root() + QStringLiteral("/shots/a/b");
        const QDateTime time(QDate(2026, 5, 6), QTime(7, 8, 9));
        static const char raw[] = "\x89PNG\r\n\x1a\n\0\xff not checked";
        // sizeof raw - 1 drops only the literal's closing NUL; the embedded NUL stays, so save has
        // to write the bytes as given, not as a C string.
        QByteArray bytes(raw, sizeof raw - 1);
        screenshot_file::Saved saved = screenshot_file::save(bytes, folder, time);
        QCOMPARE(saved.error, QString());
        QCOMPARE(saved.path, folder + QStringLiteral("/IMG_20260506070809.png"));
        QCOMPARE(test_support::read_file(saved.path), bytes);

        // The same second again replaces the file; nothing else is left in the folder.
        bytes = "second";
        saved = screenshot_file::save(bytes, folder, time);
        QCOMPARE(saved.error, QString());
        QCOMPARE(test_support::read_file(saved.path), bytes);
        // Hidden files are listed too, so any leftover beside the target would fail this check.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("IMG_20260506070809.png")});
    }

    void failures_are_reported()
    {
        const QString file = test_support::temp_root() + QStringLiteral("/plain-file");
        QVERIFY(test_support::write_file(file, "x"));
        // A folder that cannot be made, and a target that is a folder.
        QVERIFY(!screenshot_file::save("a", file + QStringLiteral("/sub")).error.isEmpty());
        const QDateTime time(QDate(2026, 5, 6), QTime(7, 8, 9));
        const QString folder = test_support::temp_root() + QStringLiteral("/taken");
        // A folder already sits at the exact file name save will use for this time.
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + screenshot_file::file_name(time)));
        QVERIFY(!screenshot_file::save("a", folder, time).error.isEmpty());
        // Neither failure may touch the existing plain file.
        QCOMPARE(test_support::read_file(file), QByteArray("x"));
    }
};

QTEST_GUILESS_MAIN(TestScreenshotFile)
#include "test_screenshot_file.moc"
