/*
 * Tests how LuaEditor reads and writes real files in one temporary folder. It covers loading,
 * saving back in the file's own encoding, byte-order mark and line ends, refusing overlong lines
 * and bad files, and failed saves that leave the editor as it was. Each test writes raw bytes with
 * write_bytes, drives a LuaEditor through load_file, edits and save_file, and reads the result
 * back with file_bytes. A QSignalSpy on modification_changed checks that loads and saves flip the
 * modified state exactly when they should. Tests that touch the disk all work under the folder
 * held in m_dir.
 */
#include "common/bad_files.h"
#include "common/test_support.h"
#include "core/editor/text_file.h"
#include "ui/modules/lua_editor/lua_editor.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using bad_files::file_bytes;
using bad_files::write_bytes;

// Qt Test case. Each slot ending in _data feeds rows to the slot of the same name without the
// suffix.
class TestLuaEditorFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Builds a path inside the temporary folder, so every file a test writes lives there and is
    // removed with the folder.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
        // If the temporary folder could not be made, every path below would point nowhere, so the
        // whole case stops here.
        QVERIFY(m_dir.isValid());
    }

    void load_and_save_round_trip()
    {
        const QString in = path(QStringLiteral("crlf.lua"));
        // CR LF input shows that the editor holds LF in its text but remembers the file's line
        // ends for the save.
        QVERIFY(write_bytes(in, "local a = 1\r\nprint(a)\r\n"));
        LuaEditor editor;
        // The spy is attached before the load, so any signal the load itself sent would be
        // counted.
        QSignalSpy modified(&editor, &LuaEditor::modification_changed);
        QVERIFY(editor.load_file(in));
        QCOMPARE(editor.text(), QStringLiteral("local a = 1\nprint(a)\n"));
        QCOMPARE(editor.file_path(), in);
        QVERIFY(!editor.is_modified());
        QVERIFY(!editor.isUndoAvailable()); // nothing to undo back to an empty editor
        QVERIFY(modified.isEmpty());        // unmodified before and after the load

        // The first edit turns modified on, which sends one signal carrying true.
        editor.insertAt(QStringLiteral("-- x\n"), 0, 0);
        QVERIFY(editor.is_modified());
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.last().at(0).toBool(), true);

        // Saving clears the modified state, so the latest signal carries false.
        QVERIFY(editor.save_file());
        QVERIFY(!editor.is_modified());
        QCOMPARE(modified.last().at(0).toBool(), false);
        // The file keeps its CR LF line ends, the new line included.
        QCOMPARE(file_bytes(in), QByteArray("-- x\r\nlocal a = 1\r\nprint(a)\r\n"));

        // save_file with a path writes there and moves file_path to it, so later saves go to
        // copy.lua. The CR LF format read from the first file carries over.
        const QString other = path(QStringLiteral("copy.lua"));
        editor.insertAt(QStringLiteral("y"), 0, 0);
        QVERIFY(editor.save_file(other));
        QCOMPARE(editor.file_path(), other);
        QVERIFY(!editor.is_modified());
        QCOMPARE(file_bytes(other), QByteArray("y-- x\r\nlocal a = 1\r\nprint(a)\r\n"));
    }

    // Saved without an edit, a file is written back byte for byte; with an edit, in its own
    // encoding, byte-order mark and line ends. A new text is UTF-8 with LF.
    void files_keep_their_format_data()
    {
        // Columns: the raw bytes on disk, the encoding name reported after loading, and the bytes
        // expected after one comment line is inserted at the top and saved.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("edited");
        QTest::newRow("crlf") << QByteArray("a = 1\r\nb = 2\r\n") << "UTF-8"
                              << QByteArray("-- \xE4\xB8\xAD\r\na = 1\r\nb = 2\r\n");
        // The byte-order mark is part of the file, but it must not show in the editor text, as
        // checked below.
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF" "a = 1\n") << "UTF-8 BOM"
                             << QByteArray("\xEF\xBB\xBF-- \xE4\xB8\xAD\na = 1\n");
        // A file whose bytes are reported as GB18030 gets the inserted line written in that
        // encoding, not in UTF-8.
        QTest::newRow("gbk with crlf")
            << QByteArray("print('\xC4\xE3\xBA\xC3')\r\n") << "GB18030"
            << QByteArray("-- \xD6\xD0\r\nprint('\xC4\xE3\xBA\xC3')\r\n");
        // A file split only by lone CRs and with no final line end keeps both. The inserted LF is
        // written as a CR.
        QTest::newRow("lone cr") << QByteArray("a\rb") << "UTF-8"
                                 << QByteArray("-- \xE4\xB8\xAD\ra\rb");
    }
    void files_keep_their_format()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, edited);
        const QString file = path(QStringLiteral("format.lua"));
        QVERIFY(write_bytes(file, bytes));
        LuaEditor editor;
        QVERIFY(editor.load_file(file));
        // encoding_name turns the detected format into the names used in the data column.
        QCOMPARE(text_file::encoding_name(editor.text_format()), encoding);
        // Whatever the file's line ends or mark, the editor text holds only LF and no byte-order
        // mark.
        QVERIFY(!editor.text().contains(QLatin1Char('\r')));
        QVERIFY(!editor.text().startsWith(QChar(0xFEFF)));
        // A save with no edit must give back the loaded bytes unchanged.
        QVERIFY(editor.save_file());
        QCOMPARE(file_bytes(file), bytes);
        editor.insertAt(QStringLiteral("-- 中\n"), 0, 0);
        QVERIFY(editor.save_file());
        QCOMPARE(file_bytes(file), edited);

        // An editor that never loaded a file writes UTF-8 with LF and adds neither a mark nor a
        // final line end.
        LuaEditor fresh;
        fresh.setText(QStringLiteral("a\nb"));
        QVERIFY(fresh.save_file(path(QStringLiteral("fresh.lua"))));
        QCOMPARE(file_bytes(path(QStringLiteral("fresh.lua"))), QByteArray("a\nb"));
    }

    // A view of the document saves in the document's format, and a change of it made in one
    // view holds for the other.
    void views_share_the_format()
    {
        const QString file = path(QStringLiteral("shared.lua"));
        QVERIFY(write_bytes(file, "a\r\n"));
        LuaEditor a;
        QVERIFY(a.load_file(file));
        LuaEditor b;
        // setDocument shares only the text. share_format_with also hands b the format a read from
        // the file, so b reports CR LF.
        b.setDocument(a.document());
        b.share_format_with(&a);
        QCOMPARE(b.text_format().line_ending, text_file::LineEnding::CrLf);
        // a's format is copied with only the encoding changed. save_file_as writes with it and
        // stores it as the shared format, which a reports below.
        text_file::TextFormat gb = a.text_format();
        gb.encoding = text_file::Encoding::Gb18030;
        b.insertAt(QStringLiteral("中"), 0, 0);
        QVERIFY(b.save_file_as(file, gb));
        // The inserted character comes out in the new encoding ahead of the original line, and the
        // CR LF is kept.
        QCOMPARE(file_bytes(file), QByteArray("\xD6\xD0" "a\r\n"));
        QCOMPARE(a.text_format().encoding, text_file::Encoding::Gb18030);
    }

    // A line the component cannot lay out quickly is refused before anything changes, naming
    // the line; a line just within the bound opens.
    void overlong_lines_are_refused()
    {
        const QString file = path(QStringLiteral("long.lua"));
        // A line of exactly MAX_LINE_LENGTH bytes sits on the bound and must still open.
        const QByteArray fits = QByteArray(LuaEditor::MAX_LINE_LENGTH, 'w');
        QVERIFY(write_bytes(file, "x = 1\n" + fits + "\n"));
        LuaEditor editor;
        QVERIFY(editor.load_file(file));

        // Two more bytes push the second line past the bound. A third line follows, so the error
        // must name the line that is too long and not the last one.
        QVERIFY(write_bytes(file, "x = 1\n" + fits + "ww\ny = 2\n"));
        LuaEditor other;
        // The editor starts with text of its own, so the test can see that the failed load leaves
        // it alone.
        other.setText(QStringLiteral("kept"));
        // ignoreMessage both hides the warning and requires it. The test fails if the load error
        // is not logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[LuaEditor\\] Load file error: .+")));
        QVERIFY(!other.load_file(file));
        QCOMPARE(other.text(), QStringLiteral("kept"));
        // On failure, QVERIFY2 prints the actual error text.
        QVERIFY2(other.last_error().contains(QStringLiteral("第 2 行")), qPrintable(other.last_error()));
    }

    // Loading over an unsaved draft replaces it and leaves the editor unmodified. That is one
    // change of state, so exactly one signal carrying false.
    void loading_over_unsaved_text_reports_it_saved()
    {
        const QString in = path(QStringLiteral("plain.lua"));
        QVERIFY(write_bytes(in, "x"));
        LuaEditor editor;
        editor.setText(QStringLiteral("draft"));
        QSignalSpy modified(&editor, &LuaEditor::modification_changed);
        QVERIFY(editor.load_file(in));
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.at(0).at(0).toBool(), false);
    }

    // set_file_path changes only the path. The unsaved text and its modified state stay.
    void setting_the_path_touches_nothing_else()
    {
        LuaEditor editor;
        editor.setText(QStringLiteral("x"));
        QVERIFY(editor.is_modified());
        editor.set_file_path(path(QStringLiteral("somewhere.lua")));
        QVERIFY(editor.is_modified());
        QCOMPARE(editor.text(), QStringLiteral("x"));
    }

    // With no path, save_file returns false. No warning is expected here, unlike the failed save
    // below, and nothing changes.
    void untitled_save_fails_quietly()
    {
        LuaEditor editor;
        editor.setText(QStringLiteral("x"));
        QSignalSpy modified(&editor, &LuaEditor::modification_changed);
        QVERIFY(!editor.save_file());
        QVERIFY(editor.is_modified());
        QVERIFY(modified.isEmpty());
    }

    // Bad files answer false with the console line, at once, and leave text and path alone.
    void bad_loads_data()
    {
        QTest::addColumn<QString>("target");
        // bad_files::make creates its bad files under the folder and yields pairs of row name and
        // target path. Each pair becomes a row.
        for (const auto &[row, target] : bad_files::make(m_dir.path()))
            QTest::newRow(qPrintable(row)) << target;
    }
    void bad_loads()
    {
        QFETCH(QString, target);
        LuaEditor editor;
        editor.setText(QStringLiteral("kept text"));
        // A path that exists nowhere, which must survive the failed load unchanged.
        editor.set_file_path(QStringLiteral("/kept/path.lua"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[LuaEditor\\] Load file error: .+")));
        QVERIFY(!editor.load_file(target));
        QCOMPARE(editor.text(), QStringLiteral("kept text"));
        QCOMPARE(editor.file_path(), QStringLiteral("/kept/path.lua"));
        // Still modified, since the text set above was never saved.
        QVERIFY(editor.is_modified());
    }

    // The file turned read-only, or its folder vanished, after it was opened.
    void failed_saves_keep_state_data()
    {
        // true makes the file read-only after it is opened. false removes its folder instead.
        QTest::addColumn<bool>("read_only");
        QTest::newRow("read-only") << true;
        QTest::newRow("folder removed") << false;
    }
    void failed_saves_keep_state()
    {
        QFETCH(bool, read_only);
        // A subfolder of its own, so removing it leaves the rest of the temporary folder in place.
        QDir(m_dir.path()).mkpath(QStringLiteral("proj"));
        const QString file = path(QStringLiteral("proj/main.lua"));
        QVERIFY(write_bytes(file, "original"));
        LuaEditor editor;
        QVERIFY(editor.load_file(file));
        editor.setText(QStringLiteral("edited"));
        if (read_only) {
            QFile::setPermissions(file, QFileDevice::ReadOwner);
            // With rights that bypass permissions, the save would succeed and the check would mean
            // nothing.
            if (QFileInfo(file).isWritable())
                QSKIP("running with rights that ignore file permissions");
        } else {
            QVERIFY(QDir(path(QStringLiteral("proj"))).removeRecursively());
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^\\[LuaEditor\\] Save file error: .+")));
        QVERIFY(!editor.save_file());
        QVERIFY(editor.is_modified());
        QCOMPARE(editor.file_path(), file);
        QCOMPARE(editor.text(), QStringLiteral("edited"));
        // Write permission is restored because the next row writes the same proj/main.lua again
        // with write_bytes.
        if (read_only) {
            QCOMPARE(file_bytes(file), QByteArray("original"));
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    // Two editors over one document share the modified state, and b signals when a makes the edit.
    void shared_document_shares_the_modified_state()
    {
        LuaEditor a;
        LuaEditor b;
        b.setDocument(a.document());
        QSignalSpy b_modified(&b, &LuaEditor::modification_changed);
        a.setText(QStringLiteral("x"));
        QCOMPARE(b.text(), QStringLiteral("x"));
        QVERIFY(b.is_modified());
        QCOMPARE(b_modified.size(), 1);
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestLuaEditorFiles)
#include "test_lua_editor_files.moc"
