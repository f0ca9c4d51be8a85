/*
 * Drives the qrv-check program as a separate process and checks its exit status, its JSON-lines or
 * table output, and its messages. run starts the program and collects status, stdout and stderr;
 * json_lines and row turn --json output into objects and pick one by check and image.
 * copy_examples gives tests that alter files a writable copy of the shipped example folder. The
 * statuses tested are 0 when every labelled row holds, 1 when a label fails, and 2 for bad input
 * with an empty stdout.
 */
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

struct Result
{
    // -1 stands for a run that timed out or crashed, so any comparison with 0, 1 or 2 fails.
    int status = -1;
    QByteArray out;
    QString err;
};

Result run(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(QRV_CHECK_PROGRAM), args);
    // A run still going after a minute is killed and reported as the default Result, with empty
    // output.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    // A crash gives -1 rather than whatever exit code the process reports.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput(), QString::fromUtf8(process.readAllStandardError())};
}

QList<QJsonObject> json_lines(const QByteArray &out)
{
    QList<QJsonObject> lines;
    // A trailing newline leaves an empty last piece, which is skipped.
    for (const QByteArray &line : out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // One malformed line empties the whole result, so a size check fails instead of counting
        // partial output.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return {};
        lines.append(doc.object());
    }
    return lines;
}

// A copy of the shipped example folder to change.
QString copy_examples(const QString &name)
{
    const QString from = QStringLiteral(QRV_EXAMPLES_DIR "/checks");
    const QString to = test_support::temp_root() + QLatin1Char('/') + name;
    // Removing first keeps a rerun from finding files an earlier run changed or added.
    QDir(to).removeRecursively();
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path relative to the source keeps the subfolders, so nested/dark/home_dark.png sits
        // at the same place in the copy.
        test_support::write_file(to + QLatin1Char('/') + QDir(from).relativeFilePath(file),
                                 test_support::read_file(file));
    }
    return to;
}

QJsonObject row(const QList<QJsonObject> &lines, const QString &check, const QString &image)
{
    for (const QJsonObject &line : lines) {
        if (line.value(QStringLiteral("check")).toString() == check &&
            line.value(QStringLiteral("image")).toString() == image)
            return line;
    }
    // An empty object means no such row; its values then read as undefined, and the comparisons
    // after it fail.
    return {};
}

} // namespace

class TestQrvCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void the_example_folder_holds_its_labels()
    {
        const QString dir = QStringLiteral(QRV_EXAMPLES_DIR "/checks");
        // With --json the program prints one object per line, one per check and image.
        const Result r = run({QStringLiteral("--json"), dir + QStringLiteral("/checks.lua"), dir});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QList<QJsonObject> lines = json_lines(r.out);
        // Three checks on five images, the one in the nested folder named with "/".
        QCOMPARE(lines.size(), 15);
        for (const QJsonObject &line : lines) {
            for (const char *key : {"check", "image", "expected", "got", "x", "y", "ms"})
                QVERIFY2(line.contains(QLatin1String(key)), key);
            QVERIFY(!line.contains(QStringLiteral("error")));
            QVERIFY(line.value(QStringLiteral("ms")).isDouble());
        }
        // Worked row: the 红色图标 check finds its match in home_shifted.png at (22, 82), and expected
        // is null because that image carries no label.
        const QJsonObject icon = row(lines, QStringLiteral("红色图标"), QStringLiteral("home_shifted.png"));
        QCOMPARE(icon.value(QStringLiteral("got")).toString(), QStringLiteral("match"));
        QCOMPARE(icon.value(QStringLiteral("x")).toDouble(), 22.0);
        QCOMPARE(icon.value(QStringLiteral("y")).toDouble(), 82.0);
        QVERIFY(icon.value(QStringLiteral("expected")).isNull());
        const QJsonObject button =
            row(lines, QStringLiteral("开始按钮"), QStringLiteral("nested/dark/home_dark.png"));
        // A nomatch label that holds: expected and got agree, and no position is given.
        QCOMPARE(button.value(QStringLiteral("expected")).toString(), QStringLiteral("nomatch"));
        QCOMPARE(button.value(QStringLiteral("got")).toString(), QStringLiteral("nomatch"));
        QVERIFY(button.value(QStringLiteral("x")).isNull());
        const QJsonObject gear = row(lines, QStringLiteral("设置齿轮"), QStringLiteral("home.png"));
        QCOMPARE(gear.value(QStringLiteral("x")).toDouble(), 140.0);
        QCOMPARE(gear.value(QStringLiteral("y")).toDouble(), 80.0);

        // Without --json the same run prints a table.
        const Result table = run({dir + QStringLiteral("/checks.lua"), dir});
        QCOMPARE(table.status, 0);
        const QString text = QString::fromUtf8(table.out);
        QVERIFY(text.startsWith(QStringLiteral("   检查")));
        QVERIFY(text.contains(QStringLiteral("home_shifted.png")));
        // 16 newlines: the header the text starts with, plus the 15 rows.
        QCOMPARE(text.count(QLatin1Char('\n')), 16);
        // The mismatch count goes to stderr, not into the table.
        QVERIFY(table.err.contains(QStringLiteral("不符 0")));
    }

    void a_label_that_does_not_hold_fails_the_run()
    {
        const QString dir = copy_examples(QStringLiteral("wrong-label"));
        QByteArray labels = test_support::read_file(dir + QStringLiteral("/qrv-labels.json"));
        // Flips one label, so the 开始按钮 check on home_pressed.png now disagrees with what it finds.
        labels.replace("\"home_pressed.png\": \"nomatch\"", "\"home_pressed.png\": \"match\"");
        QVERIFY(test_support::write_file(dir + QStringLiteral("/qrv-labels.json"), labels));
        const Result r = run({QStringLiteral("--json"), dir + QStringLiteral("/checks.lua"), dir});
        // A failing label gives status 1, not 2: the input itself is sound.
        QCOMPARE(r.status, 1);
        const QJsonObject pressed =
            row(json_lines(r.out), QStringLiteral("开始按钮"), QStringLiteral("home_pressed.png"));
        QCOMPARE(pressed.value(QStringLiteral("expected")).toString(), QStringLiteral("match"));
        QCOMPARE(pressed.value(QStringLiteral("got")).toString(), QStringLiteral("nomatch"));
        QVERIFY2(r.err.contains(QStringLiteral("不符 1")), qPrintable(r.err));
        const Result table = run({dir + QStringLiteral("/checks.lua"), dir});
        QCOMPARE(table.status, 1);
        // The table marks the disagreeing row with ✗.
        QVERIFY(QString::fromUtf8(table.out).contains(QStringLiteral("✗")));
    }

    void bad_input_is_status_two_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The data function makes its files once, and every row shares this copy.
        const QString dir = copy_examples(QStringLiteral("bad-input"));
        const QString checks = dir + QStringLiteral("/checks.lua");
        QVERIFY(test_support::write_file(dir + QStringLiteral("/syntax.lua"), "check('a', function("));
        QVERIFY(test_support::write_file(dir + QStringLiteral("/none.lua"), "local a = 1"));
        const QString broken = dir + QStringLiteral("/broken");
        // Truncated JSON in a folder that holds nothing else.
        QVERIFY(test_support::write_file(broken + QStringLiteral("/qrv-labels.json"), "{\"version\": 1,"));
        QTest::newRow("no checks file") << QStringList{dir + QStringLiteral("/missing.lua"), dir}
                                        << QStringLiteral("不存在");
        QTest::newRow("no folder") << QStringList{checks, dir + QStringLiteral("/missing")}
                                   << QStringLiteral("不存在");
        // The checks file given again as the folder.
        QTest::newRow("folder is a file") << QStringList{checks, checks} << QStringLiteral("不是文件夹");
        QTest::newRow("checks do not compile") << QStringList{dir + QStringLiteral("/syntax.lua"), dir}
                                               << QStringLiteral("syntax.lua:1:");
        QTest::newRow("no checks defined") << QStringList{dir + QStringLiteral("/none.lua"), dir}
                                           << QStringLiteral("没有定义任何检查");
        QTest::newRow("broken labels") << QStringList{checks, broken} << QStringLiteral("标注文件");
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--fast"), checks, dir}
                                        << QStringLiteral("未知选项");
        // One argument, where both the checks file and the folder are needed.
        QTest::newRow("one argument") << QStringList{checks} << QStringLiteral("两个参数");
    }
    void bad_input_is_status_two()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Result r = run(args);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Bad input prints nothing to stdout, so a reader of the JSON lines gets no rows.
        QVERIFY(r.out.isEmpty());
    }

    void help_names_the_rules()
    {
        const Result r = run({QStringLiteral("--help")});
        QCOMPARE(r.status, 0);
        const QString text = QString::fromUtf8(r.out);
        // The help must name the usage line, the --json option, the exit statuses and the label
        // file.
        for (const char *word : {"用法: qrv-check [--json] CHECKS.lua DIR", "--json", "退出状态",
                                 "qrv-labels.json"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), word);
    }

    // Checks that err, run away or meet an image that does not decode each give their row;
    // the run goes on, and unlabelled rows never fail it.
    void faults_are_rows_and_the_run_goes_on()
    {
        const QString dir = test_support::temp_root() + QStringLiteral("/faults");
        QDir(dir).removeRecursively();
        // A plain white 8×8 image, so the 'fine' check's colour test at (0, 0) matches.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::white);
        QVERIFY(test_support::write_file(dir + QStringLiteral("/a.png"),
                                         image_ops::image_to_png_bytes(image)));
        QVERIFY(test_support::write_file(dir + QStringLiteral("/broken.png"), "not a png"));
        // The checks file is written beside the image folder, not inside it.
        const QString checks = dir + QStringLiteral("/../faults.lua");
        QVERIFY(test_support::write_file(
            checks, "check('fine', function() return screen.is_colors({{0, 0, 0xFFFFFF}}) end)\n"
                    "check('errs', function() error('nope') end)\n"
                    "check('reads files', function() return io.open('/etc/passwd') end)\n"
                    "check('loops', function() while true do end end)\n"));
        // Status 0 although most rows are errors: none of them has a label yet.
        const Result r = run({QStringLiteral("--json"), checks, dir});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QList<QJsonObject> lines = json_lines(r.out);
        // Four checks on two images give eight rows; broken.png counts as an image too.
        QCOMPARE(lines.size(), 8);
        QCOMPARE(row(lines, QStringLiteral("fine"), QStringLiteral("a.png"))
                     .value(QStringLiteral("got")).toString(), QStringLiteral("match"));
        const QJsonObject errs = row(lines, QStringLiteral("errs"), QStringLiteral("a.png"));
        QCOMPARE(errs.value(QStringLiteral("got")).toString(), QStringLiteral("error"));
        QVERIFY(errs.value(QStringLiteral("error")).toString().contains(QStringLiteral("nope")));
        QCOMPARE(row(lines, QStringLiteral("reads files"), QStringLiteral("a.png"))
                     .value(QStringLiteral("got")).toString(), QStringLiteral("error"));
        QVERIFY(row(lines, QStringLiteral("loops"), QStringLiteral("a.png"))
                    .value(QStringLiteral("error")).toString().contains(QStringLiteral("超过")));
        const QJsonObject broken = row(lines, QStringLiteral("fine"), QStringLiteral("broken.png"));
        QCOMPARE(broken.value(QStringLiteral("got")).toString(), QStringLiteral("error"));
        // A file that does not decode gives an error row instead of ending the run.
        QVERIFY(broken.value(QStringLiteral("error")).toString().contains(QStringLiteral("图像")));

        // Labelled, an error does not hold.
        QVERIFY(test_support::write_file(dir + QStringLiteral("/qrv-labels.json"),
                                         R"({"version": 1, "labels": {"errs": {"a.png": "nomatch"}}})"));
        // Labelled nomatch, the errs row's error counts as a disagreement, so the status becomes
        // 1.
        QCOMPARE(run({checks, dir}).status, 1);
    }
};

QTEST_GUILESS_MAIN(TestQrvCheck)
#include "test_qrv_check.moc"
