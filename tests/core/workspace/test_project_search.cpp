/*
 * Tests the project-wide text search at three levels: single-line matching, file-name filters, and
 * the worker thread that walks folders. Table cases call LineMatcher and SearchFilter directly.
 * scan() drives TextFileScanner over one temporary file and renders each hit as "line:start-end".
 * search() starts a SearchWorker, runs an event loop until search_finished, and gathers its
 * result_found and files_skipped reports into an Outcome. Each case builds its own temporary
 * folder, with chosen line ends, binary bytes, raw non-UTF-8 names, links or locked permissions,
 * and derives the expected counts from which of those the search should reach.
 */
#include "common/test_support.h"
#include "core/workspace/line_matcher.h"
#include "core/workspace/search_scope.h"
#include "core/workspace/search_worker.h"
#include "core/workspace/text_file_scanner.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using test_support::read_file;
using test_support::write_file;

// One result_found report: path, line number, the line's text as sent, the match's start and end
// in the full line, and text_offset, the position in the full line where the sent text begins.
struct Found
{
    QString path;
    int line;
    QString text;
    int start;
    int end;
    int text_offset;
};

// Every total starts at -1 so a report that never came differs from one that reported zero; count
// and files come from search_finished, binary and bad_names from files_skipped.
struct Outcome
{
    QList<Found> hits;
    int count = -1;
    int files = -1;
    int binary = -1;
    int bad_names = -1;
};

// Runs a search to its end and collects what it reported, in the order it arrived.
Outcome search(const QStringList &folders, const QString &pattern, bool case_sensitive = false,
               bool regex = false, bool word = false, const QString &include = {},
               const QString &exclude = {})
{
    SearchQuery query;
    query.folders = folders;
    // The braced fields run pattern, case sensitivity, expression, whole word, the same order the
    // tables and scan() use.
    query.match = {pattern, case_sensitive, regex, word};
    query.include_filter = include;
    query.exclude_filter = exclude;
    SearchWorker worker(query);
    Outcome out;
    QEventLoop loop;
    // With loop as each connection's context, every lambda runs on this thread inside loop.exec(),
    // whichever thread emits.
    QObject::connect(&worker, &SearchWorker::result_found, &loop,
                     [&out](const QString &p, int l, const QString &t, int s, int e, int o) {
                         // Nothing arrives after the finish report.
                         if (out.count < 0)
                             out.hits.append({p, l, t, s, e, o});
                     });
    // If files_skipped never fires, binary and bad_names stay -1 and the checks on them fail.
    QObject::connect(&worker, &SearchWorker::files_skipped, &loop, [&out](int binary, int names) {
        out.binary = binary;
        out.bad_names = names;
    });
    // Quitting here ends exec(); the count guard in the hit lambda then drops any hit handled
    // after this report.
    QObject::connect(&worker, &SearchWorker::search_finished, &loop, [&](int c, int f) {
        out.count = c;
        out.files = f;
        loop.quit();
    });
    // The loop must be running for reports to be handled; wait() then joins the thread so the
    // worker is not destroyed while it still runs.
    worker.start();
    loop.exec();
    worker.wait();
    return out;
}

// Every hit of one file as "line:start-end".
QStringList scan(const QByteArray &content, const MatchOptions &options)
{
    // The folder and its file are removed when dir leaves scope, after the hits are collected.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.lua"));
    write_file(path, content);
    const LineMatcher matcher(options);
    // The flag stays false, so the scanner reads the file to its end.
    std::atomic_bool stop{false};
    TextFileScanner scanner(matcher, stop);
    QStringList hits;
    // Hit bounds are relative to the piece of the line passed with them, so offset is added to
    // both: a hit at 2-5 with offset 10 prints as 12-15, as the overlong-line cases expect.
    scanner.scan(path, [&hits](int line, const QString &, LineHit hit, qsizetype offset) {
        hits << QStringLiteral("%1:%2-%3").arg(line).arg(offset + hit.start).arg(offset + hit.end);
        return true;
    });
    return hits;
}

// A file's name with bytes that are not UTF-8, made through the system call (Qt cannot name it).
bool make_raw_file(const QString &folder, const QByteArray &name, const QByteArray &content)
{
    // encodeName gives the folder's local 8-bit bytes; name is appended unchanged, so its
    // non-UTF-8 bytes reach the file system as they are.
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    // O_EXCL makes the call fail if the name exists, so nothing is overwritten; 0600 grants the
    // owner read and write only.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    // A short write counts as failure; the descriptor is closed either way.
    const bool written = ::write(fd, content.constData(), size_t(content.size())) ==
                         ssize_t(content.size());
    ::close(fd);
    return written;
}

} // namespace

// Each private slot is a QtTest case; a slot ending in _data fills a table whose rows each run the
// slot of the same name.
class TestProjectSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // start and end are positions in line, counted in QString characters; end is not checked when
    // start is -1. Only the leftmost hit is reported, so "first of three" expects 1-3 in "xab ab
    // ab".
    void line_matching_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("case_sensitive");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<bool>("word");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("start"); // -1: no hit
        QTest::addColumn<int>("end");

        QTest::newRow("ignoring case")
            << "Tap" << false << false << false << "touch.tap(1, 2)" << 6 << 9;
        QTest::newRow("case sensitive")
            << "Tap" << true << false << false << "touch.tap(1, 2)" << -1 << 0;
        QTest::newRow("first of three") << "ab" << false << false << false << "xab ab ab" << 1 << 3;
        QTest::newRow("whole word misses tapped")
            << "tap" << false << false << true << "tapped()" << -1 << 0;
        QTest::newRow("whole word hits tap(")
            << "tap" << false << false << true << "tapped; tap(1)" << 8 << 11;
        // Whole word does not make the pattern an expression: the dot does not match x in "axb",
        // so the hit is the literal "a.b" at 4-7.
        QTest::newRow("whole word escapes")
            << "a.b" << false << false << true << "axb a.b" << 4 << 7;
        QTest::newRow("regex") << "t[a-z]+\\(" << false << true << false << "touch.tap(1)" << 6
                               << 10;
        QTest::newRow("regex case") << "TAP" << true << true << false << "tap" << -1 << 0;
        // Word bounds apply to the whole alternation: "ab" inside "abc" is not a word, so the hit
        // is "cd" at 4-6.
        QTest::newRow("regex word keeps alternation")
            << "ab|cd" << false << true << true << "abc cd" << 4 << 6;
        // A pattern that does not compile gives no hit instead of failing.
        QTest::newRow("broken regex") << "(" << false << true << false << "(" << -1 << 0;
        QTest::newRow("non-ascii") << "点击" << false << false << false << "-- 点击按钮" << 3 << 5;
    }

    void line_matching()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, case_sensitive);
        QFETCH(bool, regex);
        QFETCH(bool, word);
        QFETCH(QString, line);
        QFETCH(int, start);
        QFETCH(int, end);
        const LineMatcher matcher({pattern, case_sensitive, regex, word});
        const std::optional<LineHit> hit = matcher.match(line);
        QCOMPARE(hit.has_value(), start >= 0);
        if (hit) {
            QCOMPARE(hit->start, start);
            QCOMPARE(hit->end, end);
        }
    }

    // searched is whether a file of that name is searched. Rows show extensions matched without
    // regard to case, an include that cannot add an extension (main.png), a wildcard-free include
    // matching part of the name, and a comma list with spaces and empty items ignored.
    void file_filters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("include");
        QTest::addColumn<QString>("exclude");
        QTest::addColumn<bool>("searched");

        QTest::newRow("lua") << "main.lua"
                             << ""
                             << "" << true;
        QTest::newRow("python") << "tool.py"
                                << ""
                                << "" << true;
        QTest::newRow("upper-case extension") << "A.LUA"
                                              << ""
                                              << "" << true;
        QTest::newRow("no extension") << "readme"
                                      << ""
                                      << "" << false;
        QTest::newRow("binary") << "shot.png"
                                << ""
                                << "" << false;
        QTest::newRow("include by extension") << "a.json"
                                              << "*.lua"
                                              << "" << false;
        QTest::newRow("include by part of name") << "main_ui.json"
                                                 << "main"
                                                 << "" << true;
        QTest::newRow("include needs a searched extension") << "main.png"
                                                            << "main"
                                                            << "" << false;
        QTest::newRow("include list") << "x.json"
                                      << " *.lua , ,*.json "
                                      << "" << true;
        QTest::newRow("exclude by part of name") << "distance.lua"
                                                 << ""
                                                 << "dist" << false;
        // Exclude, unlike the extension check, does care about case: "dist" does not match
        // "Distance".
        QTest::newRow("exclude is case-sensitive") << "Distance.lua"
                                                   << ""
                                                   << "dist" << true;
    }

    void file_filters()
    {
        QFETCH(QString, name);
        QFETCH(QString, include);
        QFETCH(QString, exclude);
        QFETCH(bool, searched);
        QCOMPARE(SearchFilter(include, exclude).accepts(name), searched);
    }

    void line_ends_and_numbers_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("hits");

        QTest::newRow("lf") << QByteArray("x\nfoo\n\nfoo") << QStringList{"2:0-3", "4:0-3"};
        QTest::newRow("crlf") << QByteArray("x\r\nfoo\r\n\r\nfoo\r\n")
                              << QStringList{"2:0-3", "4:0-3"};
        QTest::newRow("cr") << QByteArray("x\rfoo\r\rfoo") << QStringList{"2:0-3", "4:0-3"};
        QTest::newRow("mixed") << QByteArray("a\r\nb\rc\nfoo") << QStringList{"4:0-3"};
        // The 0xff byte is dropped on decoding, so "f" and "oo" join into foo at 0-3.
        QTest::newRow("invalid utf-8 dropped") << QByteArray("f\xff"
                                                             "oo\n")
                                               << QStringList{"1:0-3"};
        // Positions count decoded characters, not bytes: 点 takes three UTF-8 bytes but one
        // position, so foo sits at 2-5.
        QTest::newRow("after non-ascii") << QByteArray("点 foo\n") << QStringList{"1:2-5"};
        QTest::newRow("upper case") << QByteArray("\n\nFOO") << QStringList{"3:0-3"};
    }

    void line_ends_and_numbers()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, hits);
        QCOMPARE(scan(content, {QStringLiteral("foo"), false, false, false}), hits);
        // The expression path reads every line; it must count them the same way.
        QCOMPARE(scan(content, {QStringLiteral("foo"), false, true, false}), hits);
    }

    // Lines whose bytes do not hold the needle can still hit once decoded and lower-cased; the
    // byte test must not pass them over.
    void non_ascii_lines_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("hits");

        // These three bytes hold no k, yet decode to one character that lowers to k, so the hit
        // spans 0-3 of the decoded line.
        QTest::newRow("kelvin sign lowers to k")
            << QByteArray("x\n\xe2\x84\xaaoo\n") << "koo" << QStringList{"2:0-3"};
        // 0xc3 opens a two-byte sequence that "o" cannot complete; the lone byte is dropped and
        // foo is found at 0-3.
        QTest::newRow("dropped byte joins the needle")
            << QByteArray("ok\nf\xc3oo\n") << "foo" << QStringList{"2:0-3"};
        QTest::newRow("truncated sequence at the line end")
            << QByteArray("fo\xe4\xb8\no\nfoo") << "foo" << QStringList{"3:0-3"};
        QTest::newRow("well-formed text without the needle")
            << QByteArray("-- 点击按钮\n-- 等待\nfoo -- 完成\n") << "foo" << QStringList{"3:0-3"};
        QTest::newRow("non-ascii needle in another case")
            << QByteArray("a\n\xc3\x84rger\n") << QString::fromUtf8("ärger")
            << QStringList{"2:0-5"};
    }

    void non_ascii_lines()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, pattern);
        QFETCH(QStringList, hits);
        QCOMPARE(scan(content, {pattern, false, false, false}), hits);
    }

    // Lines cross block boundaries, CR LF pairs split between blocks, and a line far longer than
    // a block: the fast path and the line-by-line path must agree on every hit.
    void fast_path_agrees_across_blocks()
    {
        QByteArray content;
        QStringList expected;
        int line = 1;
        const QByteArray ends[] = {"\n", "\r\n", "\r"};
        // Lines are added until the content spans three blocks, cycling LF, CR LF and CR so every
        // kind of end, CR LF pairs included, lands on block edges.
        for (int i = 0; content.size() < 3 * TextFileScanner::BLOCK_BYTES; ++i, ++line) {
            QByteArray text = QByteArray("local value_") + QByteArray::number(i) + " = 1";
            // Every 97th line carries the needle in mixed case; these lines are ASCII, so byte
            // index equals position: "local value_0 = 1 -- Needle here" puts Needle at 21-27.
            if (i % 97 == 0) {
                text += " -- Needle here";
                expected << QStringLiteral("%1:%2-%3")
                                .arg(line)
                                .arg(text.indexOf("Needle"))
                                .arg(text.indexOf("Needle") + 6);
            }
            if (i % 1013 == 0)
                text += QByteArray(TextFileScanner::BLOCK_BYTES / 3, 'z');
            content += text + ends[i % 3];
        }
        // The lower-case pattern finds "Needle" only because case is ignored.
        QCOMPARE(scan(content, {QStringLiteral("needle"), false, false, false}), expected);
        QCOMPARE(scan(content, {QStringLiteral("needle"), false, true, false}), expected);
    }

    // Lines far longer than the scanner's window are searched whole: a hit anywhere in them is
    // found, wherever the windows happen to end, and the lines after keep their numbers.
    void overlong_lines_are_searched_whole_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<qsizetype>("at"); // where "foo" starts in the long line
        // window is the scanner's longest piece of one line; lengths are multiples of it so foo
        // falls in later pieces.
        const qsizetype window = TextFileScanner::MAX_LINE_BYTES;
        const qsizetype block = TextFileScanner::BLOCK_BYTES;
        QTest::newRow("past the first window") << window + 5000 << window + 100;
        QTest::newRow("read across blocks") << window + 3 * block << window + 2 * block;
        QTest::newRow("far on") << 5 * window << 4 * window + 12345;
        // Shifts -2 to 2 place foo at the first window end plus shift: -2 starts it two bytes
        // before that point, 2 two bytes after.
        for (qsizetype shift = -2; shift <= 2; ++shift)
            QTest::addRow("across a window end %lld", qlonglong(shift))
                << 3 * window << window + shift;
        QTest::newRow("at the very end") << 3 * window << 3 * window - 3;
    }

    void overlong_lines_are_searched_whole()
    {
        QFETCH(qsizetype, length);
        QFETCH(qsizetype, at);
        QByteArray line(length, 'a');
        line.replace(at, 3, "foo");
        // The foo lines before and after check that numbering survives the long line.
        const QByteArray content = "foo\n" + line + "\nfoo\n";
        const QStringList expected{"1:0-3", QStringLiteral("2:%1-%2").arg(at).arg(at + 3),
                                   "3:0-3"};
        QCOMPARE(scan(content, {QStringLiteral("foo"), false, false, false}), expected);
        // "fo+" sends the same cases through the expression path.
        QCOMPARE(scan(content, {QStringLiteral("fo+"), false, true, false}), expected);
    }

    // Anchors keep their meaning: a window that starts or ends inside a line is not the line's
    // start or end.
    void anchors_hold_in_overlong_lines()
    {
        const qsizetype window = TextFileScanner::MAX_LINE_BYTES;
        QByteArray line(3 * window, 'b');
        // foo is planted OVERLAP_BYTES before the first window end, twice that before the second,
        // and ending exactly at the first window end, the spots where a window may start or stop.
        line.replace(window - TextFileScanner::OVERLAP_BYTES, 3, "foo");
        line.replace(2 * window - 2 * TextFileScanner::OVERLAP_BYTES, 3, "foo");
        line.replace(window - 3, 3, "foo");
        const QByteArray content = line + "\nbfoo\nfoob\n";
        QCOMPARE(scan(content, {QStringLiteral("^foo"), false, true, false}), QStringList{"3:0-3"});
        QCOMPARE(scan(content, {QStringLiteral("foo$"), false, true, false}), QStringList{"2:1-4"});
    }

    void binary_files_are_skipped_and_counted()
    {
        QTemporaryDir dir;
        write_file(dir.path() + "/text.lua", "tap\n");
        // blob.lua has a NUL within its first bytes and counts as binary, even though its first
        // line holds tap.
        write_file(dir.path() + "/blob.lua", QByteArray("tap\n\0\x01\x02", 7));
        // A NUL past the first block is not looked for: the file counts as text.
        write_file(dir.path() + "/late.lua",
                   "tap\n" + QByteArray(TextFileScanner::BLOCK_BYTES + 10, 'x') + '\0');
        // Hit paths are full paths under the temporary folder, so only file names are compared.
        const Outcome out = search({dir.path()}, QStringLiteral("tap"));
        QStringList files;
        for (const Found &hit : out.hits)
            files << QFileInfo(hit.path).fileName();
        files.sort();
        QCOMPARE(files, (QStringList{"late.lua", "text.lua"}));
        QCOMPARE(out.binary, 1);
        QCOMPARE(out.bad_names, 0);
    }

    // Names that are not UTF-8 cannot be given to any file operation by their text; they are
    // passed over and counted, never searched under a name that reaches another file or none.
    void names_that_are_not_utf8_are_counted()
    {
        QTemporaryDir dir;
        write_file(dir.path() + "/good.lua", "tap\n");
        QVERIFY(make_raw_file(dir.path(), "bad\xff.lua", "tap\n"));
        // This folder's name is not UTF-8 either; mkdir returns 0 on success.
        QCOMPARE(::mkdir((QFile::encodeName(dir.path()) + "/dir\xfe").constData(), 0700), 0);
        QVERIFY(make_raw_file(dir.path(), "dir\xfe/inner.lua", "tap\n"));
        // Not a searched kind of file: no count either.
        QVERIFY(make_raw_file(dir.path(), "pic\xff.png", "tap\n"));
        // Only good.lua is searched; two of the raw entries made above are counted as bad names.
        const Outcome out = search({dir.path()}, QStringLiteral("tap"));
        QCOMPARE(out.count, 1);
        QVERIFY(out.hits.first().path.endsWith("/good.lua"));
        QCOMPARE(out.bad_names, 2);
    }

    // Nested projects, and a project reached again through a link, search each file once.
    void each_file_is_searched_once_data()
    {
        // The roots overlap in each row: nested, repeated with a trailing slash, or reached
        // through the link to outer/inner.
        QTest::addColumn<QStringList>("roots"); // relative to the test folder
        QTest::newRow("outer first") << QStringList{"outer", "outer/inner"};
        QTest::newRow("inner first") << QStringList{"outer/inner", "outer"};
        QTest::newRow("the same twice") << QStringList{"outer", "outer/"};
        QTest::newRow("through a link") << QStringList{"outer", "link"};
    }

    void each_file_is_searched_once()
    {
        QFETCH(QStringList, roots);
        QTemporaryDir dir;
        write_file(dir.path() + "/outer/a.lua", "tap\n");
        write_file(dir.path() + "/outer/inner/b.lua", "tap\ntap\n");
        // link points at outer/inner, so it reaches b.lua a second way.
        QVERIFY(QFile::link(dir.path() + "/outer/inner", dir.path() + "/link"));
        QStringList folders;
        for (const QString &root : roots)
            folders << dir.path() + "/" + root;
        const Outcome out = search(folders, QStringLiteral("tap"));
        // a.lua has one hit and b.lua two, so searching each file once gives 3 hits from 2 files
        // in every row.
        QCOMPARE(out.count, 3);
        QCOMPARE(out.files, 2);
        QCOMPARE(out.hits.size(), 3);
    }

    void walks_projects_and_skips_what_it_must()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        write_file(root + "/main.lua", "touch.tap(1, 2)\n");
        write_file(root + "/lib/util.py", "def tap():\n");
        write_file(root + "/readme", "tap\n");
        write_file(root + "/image.png", "tap\n");
        // Each of these folders is passed over, so its notes.lua never hits.
        for (const char *skipped : {".git", "node_modules", "__pycache__", "build", ".hidden"})
            write_file(root + "/" + skipped + "/notes.lua", "tap\n");
        write_file(root + "/dist2/keep.lua", "tap\n");
        // A link back up the tree would loop forever if followed.
        QVERIFY(QFile::link(root, root + "/lib/loop"));

        // Expected hits come from main.lua, lib/util.py and dist2/keep.lua only; readme has no
        // extension and image.png is not a searched kind.
        const Outcome out = search({root}, QStringLiteral("tap"));
        QStringList files;
        for (const Found &hit : out.hits)
            files << QDir(root).relativeFilePath(hit.path);
        files.sort();
        QCOMPARE(files, (QStringList{"dist2/keep.lua", "lib/util.py", "main.lua"}));
        QCOMPARE(out.count, 3);
        QCOMPARE(out.files, 3);
        // Each hit carries its line's text.
        QCOMPARE(out.hits.first().text.isEmpty(), false);
    }

    void exclude_looks_at_file_names_only()
    {
        QTemporaryDir dir;
        write_file(dir.path() + "/dist2/a.lua", "tap\n");
        write_file(dir.path() + "/distance.lua", "tap\n");
        // "dist" excludes distance.lua by its name; dist2/a.lua stays because folder names are not
        // tested.
        const Outcome out = search({dir.path()}, QStringLiteral("tap"), false, false, false, {},
                                   QStringLiteral("dist"));
        QCOMPARE(out.count, 1);
        QVERIFY(out.hits.first().path.endsWith("dist2/a.lua"));
    }

    void unreadable_entries_are_skipped()
    {
        // The super-user reads files regardless of mode bits, so the expectations would not hold.
        if (geteuid() == 0)
            QSKIP("permissions do not bind the super-user");
        QTemporaryDir dir;
        write_file(dir.path() + "/ok.lua", "tap\n");
        write_file(dir.path() + "/locked.lua", "tap\n");
        write_file(dir.path() + "/closed/in.lua", "tap\n");
        // Clearing all bits leaves locked.lua unreadable and the closed folder unlistable.
        QFile::setPermissions(dir.path() + "/locked.lua", {});
        QFile::setPermissions(dir.path() + "/closed", {});
        const Outcome out = search({dir.path()}, QStringLiteral("tap"));
        // Restoring the owner bits lets QTemporaryDir remove closed and its content; locked.lua
        // needs none, since deleting a file depends on its folder's mode.
        QFile::setPermissions(dir.path() + "/closed",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(out.count, 1);
    }

    void broken_expression_finishes_empty()
    {
        QTemporaryDir dir;
        write_file(dir.path() + "/a.lua", "(\n");
        // An expression that does not compile ends with zero hits from zero files instead of an
        // error.
        const Outcome out = search({dir.path()}, QStringLiteral("("), false, true);
        QCOMPARE(out.count, 0);
        QCOMPARE(out.files, 0);
        QVERIFY(out.hits.isEmpty());
    }

    void hit_limit_ends_the_search()
    {
        QTemporaryDir dir;
        QByteArray lines;
        // Each line reports one hit, its first tap, so each file gives 6000.
        for (int i = 0; i < 6000; ++i)
            lines += "tap tap\n";
        write_file(dir.path() + "/a.lua", lines);
        write_file(dir.path() + "/b.lua", lines);
        write_file(dir.path() + "/c.lua", lines);
        const Outcome out = search({dir.path()}, QStringLiteral("tap"));
        QCOMPARE(out.count, SearchWorker::MAX_RESULTS);
        QCOMPARE(out.hits.size(), SearchWorker::MAX_RESULTS);
        // Two files hold only when the limit falls past the first file's 6000 hits and no later
        // than the second file's end; the third file is never reported.
        QCOMPARE(out.files, 2);
    }

    // The text a hit carries is capped, and holds its match wherever that lies in the line.
    void long_line_text_is_capped_around_the_match_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("match at the start") << 0 << 50000;
        QTest::newRow("match far on") << 50000 << 10;
        // The match lies beyond MAX_LINE_BYTES, so the sent text is taken from past the scanner's
        // first window.
        QTest::newRow("match past the scanner's window")
            << int(TextFileScanner::MAX_LINE_BYTES) + 7 << 5000;
    }

    void long_line_text_is_capped_around_the_match()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        QTemporaryDir dir;
        write_file(dir.path() + "/a.lua",
                   QByteArray(before, 'x') + "tap" + QByteArray(after, 'y') + "\n");
        const Outcome out = search({dir.path()}, QStringLiteral("tap"));
        QCOMPARE(out.count, 1);
        const Found &hit = out.hits.first();
        // Every row's line exceeds MAX_LINE_TEXT, so the text is cut to that size; start and end
        // stay positions in the full line, and start minus text_offset locates the match inside
        // the cut text.
        QCOMPARE(hit.text.size(), SearchWorker::MAX_LINE_TEXT);
        QCOMPARE(hit.start, before);
        QCOMPARE(hit.end, before + 3);
        QCOMPARE(hit.text.mid(hit.start - hit.text_offset, 3), QStringLiteral("tap"));
    }

    // Catastrophic backtracking on every line (each one runs into the expression engine's match
    // limit, some 40 seconds in all): the stop flag still ends the search within its line.
    void stop_ends_a_runaway_expression()
    {
        QTemporaryDir dir;
        QByteArray lines;
        for (int i = 0; i < 200; ++i)
            lines += QByteArray(5000, 'a') + "b\n";
        write_file(dir.path() + "/slow.lua", lines);
        SearchQuery query;
        query.folders = {dir.path()};
        query.match = {QStringLiteral("(a+)+$"), false, true, false};
        SearchWorker worker(query);
        QSignalSpy finished(&worker, &SearchWorker::search_finished);
        worker.start();
        // After 200 ms the worker is still inside the slow lines.
        QTest::qWait(200);
        QVERIFY(worker.isRunning());
        worker.stop();
        // wait() returns false if the thread still runs after 10 seconds, far less than the lines
        // would take to finish.
        QVERIFY(worker.wait(10000));
        // QTRY_COMPARE keeps processing events while it retries, so the finish report is awaited;
        // it carries 0 hits from 0 files.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished[0], (QVariantList{0, 0}));
    }
};

// Runs the cases without a GUI application object; the moc include below supplies the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestProjectSearch)
#include "test_project_search.moc"
