/*
 * Exercises the text_file reader and writer against real files in one temporary folder shared by
 * every test. Bytes are written with bad_files::write_bytes, then read back through read_text or
 * decode_text and compared as text together with the detected TextFormat. In the other direction,
 * text goes through write_text and the result is compared byte for byte using file_bytes. The read
 * side pins how the encoding (UTF-8, UTF-8 with BOM, GB18030) and the line ending are detected.
 * The write side pins that a saved file reproduces a given format, keeps permissions and symlinks,
 * and that refused reads and failed saves leave the caller's text and the disk as they were.
 */
#include "common/bad_files.h"
#include "common/test_support.h"
#include "core/editor/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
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

    // Resolves a name inside the shared folder; a name with a slash, such as gone/x.lua, points
    // into a subfolder that may not exist.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // Runs test_support::isolate once before any test, then stops the run early if the
        // temporary folder could not be made, since every test writes into it.
        test_support::isolate();
        QVERIFY(m_dir.isValid());
    }

    void reads_text_data()
    {
        // Each row gives raw file bytes and the expected decoded text, encoding name and
        // line-ending name; decoded text holds only \n whatever the file used.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("line_ending");
        QTest::newRow("lf") << QByteArray("a\nb\n") << QStringLiteral("a\nb\n") << "UTF-8"
                            << "LF";
        QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n") << "UTF-8"
                              << "CRLF";
        QTest::newRow("lone cr") << QByteArray("a\rb\rc") << QStringLiteral("a\nb\nc") << "UTF-8"
                                 << "CR";
        // The majority ending wins: two CRLF against one LF gives CRLF, while the next row's one
        // CRLF against one LF is a tie that falls to LF.
        QTest::newRow("mostly crlf") << QByteArray("a\r\nb\r\nc\nd") << QStringLiteral("a\nb\nc\nd")
                                     << "UTF-8" << "CRLF";
        QTest::newRow("tie keeps lf") << QByteArray("a\r\nb\nc") << QStringLiteral("a\nb\nc")
                                      << "UTF-8" << "LF";
        // A leading BOM shows only in the encoding name and is stripped from the text.
        QTest::newRow("bom is noted, not text")
            << QByteArray("\xEF\xBB\xBFx = 1") << QStringLiteral("x = 1") << "UTF-8 BOM" << "LF";
        QTest::newRow("chinese") << QByteArray("-- \xE4\xB8\xAD\xE6\x96\x87")
                                 << QStringLiteral("-- 中文") << "UTF-8" << "LF";
        // Bytes that are not valid UTF-8 but decode as GB18030 are read as GB18030, here together
        // with CRLF detection.
        QTest::newRow("gbk") << QByteArray("-- \xD6\xD0\xCE\xC4\r\nx = '\xC4\xE3\xBA\xC3'\r\n")
                             << QStringLiteral("-- 中文\nx = '你好'\n") << "GB18030" << "CRLF";
        QTest::newRow("gb18030 four-byte") << QByteArray("s = \"\x81\x30\x8B\x37\x94\x39\xFC\x36\"")
                                           << QStringLiteral("s = \"\u00FF\U0001F600\"")
                                           << "GB18030" << "LF";
        // An empty file reads as empty text and reports the UTF-8 and LF defaults.
        QTest::newRow("empty") << QByteArray() << QString() << "UTF-8" << "LF";
    }
    void reads_text()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        QFETCH(QString, line_ending);
        // Every row overwrites the same in.lua, so no row depends on what an earlier row left
        // behind.
        QVERIFY(write_bytes(path(QStringLiteral("in.lua")), bytes));
        QString read;
        QString error;
        text_file::TextFormat format;
        // The byte limit is passed explicitly only to reach the format out-parameter; the error
        // text is printed if reading fails.
        QVERIFY2(text_file::read_text(path(QStringLiteral("in.lua")), &read, &error,
                                      text_file::MAX_TEXT_BYTES, &format),
                 qPrintable(error));
        QCOMPARE(read, text);
        QCOMPARE(text_file::encoding_name(format), encoding);
        QCOMPARE(text_file::line_ending_name(format.line_ending), line_ending);
    }

    // What a file held comes back byte for byte when its text is saved unedited in the format it
    // was read in.
    void unedited_text_is_written_back_as_it_was_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("crlf") << QByteArray("local a = 1\r\nprint(a)\r\n");
        // Without a final line end in the file, none may be added on writing.
        QTest::newRow("crlf without final line end") << QByteArray("a\r\nb");
        QTest::newRow("lone cr") << QByteArray("a\rb\r");
        QTest::newRow("bom and crlf") << QByteArray("\xEF\xBB\xBF-- \xE4\xB8\xAD\r\nx()\r\n");
        QTest::newRow("gbk") << QByteArray("-- \xD6\xD0\xCE\xC4\r\nprint('\xC4\xE3\xBA\xC3')\r\n");
        QTest::newRow("lf") << QByteArray("x = 1\n\n");
    }
    void unedited_text_is_written_back_as_it_was()
    {
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("round.lua"));
        QVERIFY(write_bytes(file, bytes));
        QString text;
        QString error;
        text_file::TextFormat format;
        QVERIFY(text_file::read_text(file, &text, &error, text_file::MAX_TEXT_BYTES, &format));
        // The text in memory never holds \r, so the original endings can only come back through
        // format.
        QVERIFY(!text.contains(QLatin1Char('\r')));
        QVERIFY2(text_file::write_text(file, text, &error, format), qPrintable(error));
        QCOMPARE(file_bytes(file), bytes);
    }

    void writes_the_format_asked_for_data()
    {
        // Enums travel as int columns and are cast back in the test function.
        QTest::addColumn<int>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<int>("line_ending");
        QTest::addColumn<QByteArray>("bytes");
        const QString text = QStringLiteral("-- 中\nx\n");
        QTest::newRow("utf-8 lf") << int(text_file::Encoding::Utf8) << false
                                  << int(text_file::LineEnding::Lf)
                                  << QByteArray("-- \xE4\xB8\xAD\nx\n");
        QTest::newRow("utf-8 bom crlf") << int(text_file::Encoding::Utf8) << true
                                        << int(text_file::LineEnding::CrLf)
                                        << QByteArray("\xEF\xBB\xBF-- \xE4\xB8\xAD\r\nx\r\n");
        // With Cr every \n becomes a lone \r, and the text is encoded as GB18030 without BOM.
        QTest::newRow("gb18030 cr") << int(text_file::Encoding::Gb18030) << false
                                    << int(text_file::LineEnding::Cr)
                                    << QByteArray("-- \xD6\xD0\rx\r");
    }
    void writes_the_format_asked_for()
    {
        QFETCH(int, encoding);
        QFETCH(bool, bom);
        QFETCH(int, line_ending);
        QFETCH(QByteArray, bytes);
        // Aggregate order is encoding, BOM flag, line ending.
        const text_file::TextFormat format{text_file::Encoding(encoding), bom,
                                           text_file::LineEnding(line_ending)};
        const QString file = path(QStringLiteral("format.lua"));
        QString error;
        // This literal must match the text the expected bytes in the data rows were built from.
        QVERIFY2(text_file::write_text(file, QStringLiteral("-- 中\nx\n"), &error, format),
                 qPrintable(error));
        QCOMPARE(file_bytes(file), bytes);
    }

    // Text that is neither UTF-8 nor exactly GB18030, or holds NUL bytes, is refused with a
    // reason in Chinese.
    void refuses_what_is_not_text_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The explicit length keeps the NUL and the bytes after it; built from the literal alone,
        // the array would stop at the first NUL.
        QTest::newRow("nul byte") << QByteArray("x = 1\0\n", 7);
        QTest::newRow("gbk with nul") << QByteArray("\xC4\xE3\0", 3);
        // A lead byte without a valid follower fails GB18030 as well as UTF-8.
        QTest::newRow("broken lead byte") << QByteArray("x = '\x81\x20'");
        QTest::newRow("0xff") << QByteArray("\xFF\xFE x");
        // These two bytes decode as GB18030 in the gbk rows above, yet are refused once a UTF-8
        // BOM precedes them, so a BOM commits the data to UTF-8.
        QTest::newRow("bom then invalid utf-8") << QByteArray("\xEF\xBB\xBF\xC4\xE3");
    }
    void refuses_what_is_not_text()
    {
        QFETCH(QByteArray, bytes);
        QString text = QStringLiteral("unchanged");
        QString error;
        // decode_text works on bytes in memory; on failure it must not touch the output text.
        QVERIFY(!text_file::decode_text(bytes, &text, &error));
        QCOMPARE(text, QStringLiteral("unchanged"));
        // The range is the CJK Unified Ideographs block, so any Chinese character in the reason
        // passes.
        QVERIFY(error.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
    }

    void longest_line_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("line");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("one line") << QStringLiteral("abc") << 3 << 0;
        // Lines are ab, empty, abcd, abcd: of the two equal longest lines the first, index 2, is
        // reported.
        QTest::newRow("the longer comes later") << QStringLiteral("ab\n\nabcd\nabcd") << 4 << 2;
        QTest::newRow("last line") << QStringLiteral("a\nabc") << 3 << 1;
    }
    void longest_line()
    {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(int, line);
        // Starts at -1 so the test proves longest_line writes the index even for empty text.
        qsizetype at = -1;
        QCOMPARE(int(text_file::longest_line(text, &at)), length);
        QCOMPARE(int(at), line);
    }

    // Every refusal answers at once with a reason and leaves the caller's text alone.
    void refuses_data()
    {
        QTest::addColumn<QString>("target");
        // bad_files::make builds the unreadable targets inside the shared folder and yields row
        // name and path pairs.
        for (const auto &[row, target] : bad_files::make(m_dir.path()))
            QTest::newRow(qPrintable(row)) << target;
    }
    void refuses()
    {
        QFETCH(QString, target);
        QString text = QStringLiteral("unchanged");
        QString error;
        // Called with the default byte limit and no format.
        QVERIFY(!text_file::read_text(target, &text, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(text, QStringLiteral("unchanged"));
    }

    void writes_lf_text_in_place_of_the_old()
    {
        const QString file = path(QStringLiteral("out.lua"));
        // The old content is longer and uses CRLF, so any leftover tail or old ending would show
        // in the comparison.
        QVERIFY(
            write_bytes(file, QByteArray("old\r\ncontent that is longer than the new one\r\n")));
        QString error;
        // Without a format, write_text writes UTF-8 with LF and no BOM.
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
        // The mode is set with chmod directly, so the process umask cannot alter it.
        QVERIFY(::chmod(QFile::encodeName(file).constData(), mode_t(mode)) == 0);
        // A null error pointer is accepted.
        QVERIFY(text_file::write_text(file, QStringLiteral("y"), nullptr));
        struct stat st;
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
        // file-type bits.
        QCOMPARE(int(st.st_mode & 07777), mode);
    }

    void writes_through_a_symlink_to_its_target()
    {
        const QString target = path(QStringLiteral("real.lua"));
        const QString link = path(QStringLiteral("link.lua"));
        QVERIFY(write_bytes(target, "old"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(text_file::write_text(link, QStringLiteral("new"), nullptr));
        // The link itself must still be a link, and only the file it points to gets the new
        // content.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(file_bytes(target), QByteArray("new"));
    }
#endif

    // A failed save leaves whatever was on disk exactly as it was.
    void failed_writes_leave_the_file_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("read-only file") << QStringLiteral("ro.lua");
        // The parent folder does not exist.
        QTest::newRow("folder vanished") << QStringLiteral("gone/x.lua");
        QTest::newRow("existing folder") << QStringLiteral("adir");
#ifdef Q_OS_UNIX
        // A FIFO sits at the path.
        QTest::newRow("fifo") << QStringLiteral("pipe");
#endif
    }
    void failed_writes_leave_the_file()
    {
        QFETCH(QString, name);
        const QString ro = path(QStringLiteral("ro.lua"));
        // The read-only file is made only once across rows; after becoming owner-read-only it
        // could not be rewritten on a later row anyway.
        if (!QFileInfo::exists(ro)) {
            QVERIFY(write_bytes(ro, "keep me"));
            QFile::setPermissions(ro, QFileDevice::ReadOwner);
        }
        // The folder and the FIFO are recreated on every row; on later rows they already exist and
        // the calls simply have no effect.
        QDir(m_dir.path()).mkpath(QStringLiteral("adir"));
#ifdef Q_OS_UNIX
        ::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600);
#endif
        // A process that can write to a read-only file cannot show the refusal, so that row is
        // skipped.
        if (name == QLatin1String("ro.lua") && QFileInfo(ro).isWritable())
            QSKIP("running with rights that ignore file permissions");

        QString error;
        QVERIFY(!text_file::write_text(path(name), QStringLiteral("new text"), &error));
        // The reason is shown to the user as it is.
        QVERIFY2(error.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))),
                 qPrintable(error));
        if (name == QLatin1String("ro.lua"))
            QCOMPARE(file_bytes(ro), QByteArray("keep me"));
        // A FIFO is not a regular file, so this shows nothing was put in its place.
        if (name == QLatin1String("pipe"))
            QVERIFY(!QFileInfo(path(name)).isFile()); // still the FIFO, not replaced
        if (name == QLatin1String("adir"))
            QVERIFY(QFileInfo(path(name)).isDir());
    }
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_text_file.moc"
