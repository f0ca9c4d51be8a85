/*
 * Runs checks end to end in the Lua check suite: code generated by the colour-point format is
 * turned into a check body and run against synthetic screens, return values become MATCH, NO_MATCH
 * or ERROR verdicts with an optional position, and the sandbox, argument validation, template
 * paths and checks-file loading are probed. run_body drives one check through the order the suite
 * needs: add_check compiles it, bind gives it a screen, run(0) executes it. A compile failure is
 * turned into an ERROR verdict so tables can expect it like a runtime one.
 */
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"
#include "core/screen_match/check_snippet.h"
#include "core/screen_match/check_suite.h"
#include "data/pos_list.h"
#include "formats/xy_color_format.h"
#include "screen_fixtures.h"

#include <QtTest>

using namespace screen_match;
using namespace screen_fixtures;
using Outcome = CheckVerdict::Outcome;

namespace {

// Points of the format examples, (100, 200) red and (90, 250) green, on a grey screen with a
// patterned block the image search can find (A = (80, 190), S = (120, 260)).
QImage screen_image()
{
    QImage image = filled(400, 400, 0x606060);
    for (int y = 190; y <= 260; ++y) {
        // Cells where (x·7 + y·13) mod 5 is non-zero are blue and the rest yellow, giving the
        // block a pattern rather than a flat fill.
        for (int x = 80; x <= 120; ++x)
            set(image, x, y, ((x * 7 + y * 13) % 5) ? 0x3050A0 : 0xC0C020);
    }
    set(image, 100, 200, 0xFF0000);
    set(image, 90, 250, 0x00FF00);
    return image;
}

PosList picked(bool region)
{
    PosList list;
    list.append(PosColor::from_xy_rgb(100, 200, 0xFF0000));
    list.append(PosColor::from_xy_rgb(90, 250, 0x00FF00));
    list.a = RegionPoint(80, 190);
    list.s = RegionPoint(120, 260);
    if (region) {
        list.x = RegionPoint(50, 150);
        list.c = RegionPoint(300, 300);
    }
    return list;
}

// Pairs a check's verdict with the text it printed.
struct Ran
{
    CheckVerdict verdict;
    QString output;
};

// Builds a fresh suite per call so no state carries between runs; an empty root leaves relative
// template paths unusable, as the find_image argument rows expect.
Ran run_body(const QByteArray &body, const QImage &image, int time_limit_ms = 2000,
             const QString &root = QString())
{
    CheckSuite suite(time_limit_ms);
    suite.set_template_root(root);
    QString error;
    if (!suite.add_check(QStringLiteral("c"), body, &error)) {
        CheckVerdict v;
        v.outcome = Outcome::ERROR;
        v.error = QStringLiteral("compile: ") + error;
        return {v, {}};
    }
    // bind must come before run; an unbound suite errs on its first screen call, as
    // reading_the_screen shows.
    suite.bind(image);
    const CheckRun run = suite.run(0);
    return {run.verdict, run.output};
}

} // namespace

class TestCheckSuite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // The picker's generated code, pasted unchanged (image search placeholders filled), runs
    // in the screen module and finds what was picked.
    void generated_code_runs_unchanged_data()
    {
        // maker is a 1-based index into the format's generated scripts; the row names mark 4, 5, 6
        // and 8 as the is_colors, find_color and find_image scripts, and (-1, -1) stands for "no
        // position expected".
        QTest::addColumn<int>("maker");
        QTest::addColumn<bool>("offset_mode");
        QTest::addColumn<bool>("region");
        QTest::addColumn<QPointF>("position");
        const QPointF none(-1, -1);
        for (bool offset : {false, true}) {
            for (bool region : {false, true}) {
                const QString tag = QStringLiteral("%1%2").arg(offset ? " offset" : "",
                                                               region ? " region" : "");
                QTest::newRow(qPrintable(QStringLiteral("is_colors") + tag)) << 4 << offset << region << none;
                QTest::newRow(qPrintable(QStringLiteral("find_color absolute") + tag))
                    << 5 << offset << region << QPointF(100, 200);
                QTest::newRow(qPrintable(QStringLiteral("find_color relative") + tag))
                    << 6 << offset << region << QPointF(100, 200);
                QTest::newRow(qPrintable(QStringLiteral("find_image") + tag))
                    << 8 << offset << region << QPointF(80, 190);
            }
        }
    }
    void generated_code_runs_unchanged()
    {
        QFETCH(int, maker);
        QFETCH(bool, offset_mode);
        QFETCH(bool, region);
        QFETCH(QPointF, position);
        XYColorFormat format;
        format.set_config(QStringLiteral("color_offset_mode"), offset_mode);
        const PosList points = picked(region);
        // QList::value gives a default script with empty code for an index out of range, which the
        // next check then rejects as lacking "screen.".
        const QString code = format.generate_scripts(points).value(maker - 1).code;
        QVERIFY2(code.contains(QLatin1String("screen.")), qPrintable(code));
        const QImage image = screen_image();
        // The block's PNG hex and a search rectangle fill the image-search placeholders; without a
        // region the whole 400×400 screen is searched.
        const QString hex = image_ops::get_rect_png_hex(image, 80, 190, 121, 261);
        const QString rect = region ? QStringLiteral("50, 150, 300, 300")
                                    : QStringLiteral("0, 0, 399, 399");
        const QByteArray body =
            check_snippet::to_body(check_snippet::fill_image_placeholders(code, hex, rect));

        const Ran hit = run_body(body, image);
        QVERIFY2(hit.verdict.outcome == Outcome::MATCH, qPrintable(code + "\n" + hit.verdict.error));
        if (position != QPointF(-1, -1))
            QCOMPARE(hit.verdict.position, std::optional<QPointF>(position));
        else
            QVERIFY(!hit.verdict.position);

        // The same check on a screen without the picked things does not match.
        QImage other = filled(400, 400, 0x606060);
        // The miss screen is grey with scattered yellow pixels and lacks the red and green points
        // and the block, so every script must answer NO_MATCH.
        for (int y = 0; y < 400; y += 2)
            set(other, (y * 3) % 400, y, 0xC0C020);
        const Ran miss = run_body(body, other);
        QVERIFY2(miss.verdict.outcome == Outcome::NO_MATCH, qPrintable(miss.verdict.error));
    }

    void answers_become_verdicts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QPointF>("position");
        const QPointF none(-1, -1);
        // A match needs true or two numbers that locate a point; nil, no return, -1 in either
        // place, a single number, strings, NaN and infinity all mean no match, and only a raised
        // error gives ERROR.
        QTest::newRow("true") << "return true" << int(Outcome::MATCH) << none;
        QTest::newRow("false") << "return false" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("nil") << "return nil" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("nothing") << "local a = 1" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("not found") << "return -1, -1" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("place") << "return 3, 4" << int(Outcome::MATCH) << QPointF(3, 4);
        // (0, 0) is a real position, not a false answer.
        QTest::newRow("origin") << "return 0, 0" << int(Outcome::MATCH) << QPointF(0, 0);
        QTest::newRow("half found") << "return 3, -1" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("one number") << "return 5" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("texts") << "return '3', '4'" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("not a number") << "return 0/0, 1" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("endless") << "return 1/0, 1" << int(Outcome::NO_MATCH) << none;
        QTest::newRow("error") << "error('boom')" << int(Outcome::ERROR) << none;
    }
    void answers_become_verdicts()
    {
        QFETCH(QString, code);
        QFETCH(int, outcome);
        QFETCH(QPointF, position);
        const Ran ran = run_body(code.toUtf8(), filled(4, 4, 0));
        QCOMPARE(int(ran.verdict.outcome), outcome);
        QCOMPARE(ran.verdict.position.value_or(QPointF(-1, -1)), position);
        if (outcome == int(Outcome::ERROR))
            QVERIFY(ran.verdict.error.contains(QLatin1String("boom")));
    }

    // What a check must not reach, and the limits that stop the ones that run away.
    void the_sandbox_holds_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error"); // empty: the check must answer true
        QTest::addColumn<int>("limit_ms");
        QTest::addColumn<int>("side"); // of the screen: large where the host's work must count
        // Each row runs code on a screen of the given side under a time limit; rows with no error
        // fragment must return true, proving each probed function is absent while os.time still
        // works.
        QTest::newRow("no files, processes or modules")
            << "return io == nil and os.execute == nil and os.remove == nil and os.getenv == nil"
               " and require == nil and dofile == nil and loadfile == nil and package == nil"
               " and module == nil and string.dump == nil and debug.getinfo == nil"
               " and type(os.time()) == 'number'"
            << QString() << 300 << 64;
        // Binary chunks are refused whether passed as a string or returned by a reader function,
        // while a reader yielding nothing still loads.
        QTest::newRow("no binary chunks")
            << "return loadstring(string.char(27) .. 'LuaQ') == nil and "
               "load(function() return nil end) ~= nil and "
               "load((function() local d = false return function() if d then return nil end "
               "d = true return string.char(27) .. 'LuaQ' end end)()) == nil"
            << QString() << 300 << 64;
        QTest::newRow("text chunks still load") << "return loadstring('return true')()" << QString() << 300 << 64;
        QTest::newRow("endless loop") << "while true do end" << QStringLiteral("超过") << 300 << 64;
        // Host time counts too: a loop of searches cannot outlast the limit.
        QTest::newRow("endless searches")
            << "while true do screen.find_color({{0, 0, 0x123456}}, 100) end"
            << QStringLiteral("超过") << 300 << 1500;
        // pcall must not swallow the time-out: the abort in the inner loop has to end the outer
        // loop too.
        QTest::newRow("caught time-out")
            << "while true do pcall(function() while true do end end) end" << QStringLiteral("超过")
            << 300 << 64;
        // Doubling a string without bound must hit the memory limit; the 20 s time limit makes
        // sure memory, not time, stops it.
        QTest::newRow("endless memory")
            << "local t, s = {}, 'x' while true do s = s .. s t[#t + 1] = s end"
            << QStringLiteral("内存") << 20000 << 64;
    }
    void the_sandbox_holds()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        QFETCH(int, limit_ms);
        QFETCH(int, side);
        const Ran ran = run_body(code.toUtf8(), filled(side, side, 0x101010), limit_ms);
        if (error.isEmpty()) {
            QVERIFY2(ran.verdict.outcome == Outcome::MATCH, qPrintable(ran.verdict.error));
        } else {
            QCOMPARE(int(ran.verdict.outcome), int(Outcome::ERROR));
            QVERIFY2(ran.verdict.error.contains(error), qPrintable(ran.verdict.error));
        }
    }

    void bad_arguments_say_what_is_wrong_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        // Each row passes one malformed argument and expects an ERROR whose message contains the
        // fragment that names it.
        QTest::newRow("points not a table") << "screen.is_colors('x')" << "点的表";
        QTest::newRow("no points") << "screen.is_colors({})" << "至少需要 1 个点";
        QTest::newRow("point not a table") << "screen.find_color({5})" << "第 1 个点应为";
        QTest::newRow("missing colour") << "screen.is_colors({{1, 2}})" << "颜色应为数字";
        QTest::newRow("colour too large") << "screen.is_colors({{1, 2, 0x1000000}})" << "0xFFFFFF";
        QTest::newRow("negative offset") << "screen.is_colors({{1, 2, {0xFF0000, -1}}})" << "色偏";
        QTest::newRow("x a text") << "screen.is_colors({{'1', 2, 0}})" << "x 应为数字";
        QTest::newRow("huge y") << "screen.is_colors({{1, 1e12, 0}})" << "超出范围";
        // find_color accepts a similarity and then a full four-number region; a two-number tail is
        // refused.
        QTest::newRow("three numbers") << "screen.find_color({{1, 2, 3}}, 90, 1, 2)" << "参数应为";
        QTest::newRow("similarity a text") << "screen.find_color({{1, 2, 3}}, '90')" << "相似度应为数字";
        QTest::newRow("region a text")
            << "screen.find_color({{1, 2, 3}}, 90, 0, 0, 'a', 9)" << "区域坐标应为数字";
        // is_colors takes no region at all.
        QTest::newRow("is_colors region") << "screen.is_colors({{1, 2, 3}}, 90, 0, 0, 9, 9)"
                                          << "参数应为";
        QTest::newRow("template path without a folder") << "screen.find_image('a.png')"
                                                        << "只有在测试文件夹时";
        QTest::newRow("template not text") << "screen.find_image(5)" << "模板";
        QTest::newRow("broken hex template")
            << "screen.find_image('89504E470D0A1A0A0000000D')" << "模板图像无法读取";
        QTest::newRow("get_color one number") << "screen.get_color(1)" << "(x, y)";
    }
    void bad_arguments_say_what_is_wrong()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        const Ran ran = run_body(code.toUtf8(), filled(8, 8, 0));
        QCOMPARE(int(ran.verdict.outcome), int(Outcome::ERROR));
        QVERIFY2(ran.verdict.error.contains(error), qPrintable(ran.verdict.error));
    }

    void reading_the_screen()
    {
        QImage image = filled(6, 5, 0x101010);
        set(image, 5, 4, 0xABCDEF);
        // size reports width and height; get_color returns 0xRRGGBB inside the screen and -1 past
        // either edge.
        const Ran ran = run_body("local w, h = screen.size() "
                                 "return w == 6 and h == 5 and screen.get_color(5, 4) == 0xABCDEF "
                                 "and screen.get_color(6, 4) == -1 and screen.get_color(-1, 0) == -1",
                                 image);
        QVERIFY2(ran.verdict.outcome == Outcome::MATCH, qPrintable(ran.verdict.error));

        // A suite never bound to a screen errs once the check reads the screen.
        CheckSuite suite;
        QString error;
        QVERIFY(suite.add_check(QStringLiteral("c"), "return screen.size()", &error));
        const CheckRun unbound = suite.run(0);
        QCOMPARE(int(unbound.verdict.outcome), int(Outcome::ERROR));
        QVERIFY(unbound.verdict.error.contains(QStringLiteral("当前没有截图")));
    }

    void template_paths_stay_in_the_folder()
    {
        const QString root = test_support::temp_root() + QStringLiteral("/set");
        const QImage image = screen_image();
        // The template copies the patterned block; one copy sits inside the folder and one just
        // outside it.
        QImage templ = image.copy(80, 190, 41, 71);
        QVERIFY(test_support::write_file(root + QStringLiteral("/t/mark.png"),
                                         image_ops::image_to_png_bytes(templ)));
        QVERIFY(test_support::write_file(test_support::temp_root() + QStringLiteral("/out.png"),
                                         image_ops::image_to_png_bytes(templ)));
        // Relative paths resolve against root, and the match lands at the block's top-left corner.
        const Ran found = run_body("return screen.find_image('t/mark.png', 95)", image, 2000, root);
        QCOMPARE(found.verdict.position, std::optional<QPointF>(QPointF(80, 190)));
        // Escaping with "..", absolute paths and missing files all fail with a template error; the
        // outside copy does exist, so refusing "../out.png" shows containment rather than absence.
        for (const char *path : {"../out.png", "/etc/passwd", "t/missing.png"}) {
            const Ran refused = run_body(QByteArray("return screen.find_image('") + path + "')",
                                         image, 2000, root);
            QCOMPARE(int(refused.verdict.outcome), int(Outcome::ERROR));
            QVERIFY2(refused.verdict.error.contains(QStringLiteral("模板")),
                     qPrintable(refused.verdict.error));
        }
    }

    void checks_files_are_read_strictly_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("error");
        // Load errors carry the name passed to load_file_code and the line, as in checks.lua:1:.
        QTest::newRow("syntax") << "check('a', function() return end end)" << "checks.lua:1:";
        QTest::newRow("run-time") << "local t = nil; t.x = 1" << "checks.lua:1:";
        QTest::newRow("no checks") << "local a = 1" << "没有定义任何检查";
        QTest::newRow("twice") << "check('a', function() end) check('a', function() end)" << "重复";
        QTest::newRow("no name") << "check(1, function() end)" << "检查名称";
        QTest::newRow("empty name") << "check('', function() end)" << "检查名称";
        QTest::newRow("no function") << "check('a', true)" << "函数";
        // The binary-chunk signature is refused for checks files as well.
        QTest::newRow("binary") << "\x1bLuaQ" << "预编译";
    }
    void checks_files_are_read_strictly()
    {
        QFETCH(QString, code);
        QFETCH(QString, error);
        CheckSuite suite;
        QString message;
        QVERIFY(!suite.load_file_code(code.toUtf8(), QStringLiteral("checks.lua"), &message));
        QVERIFY2(message.contains(error), qPrintable(message));
    }

    void checks_file_names_in_order_and_print()
    {
        CheckSuite suite;
        QString error;
        // Check b prints; check a tries to register another check while it runs.
        QVERIFY2(suite.load_file_code("check('b', function() print('seen', 1) return true end)\n"
                                      "check('a', function() check('c', print) end)",
                                      QStringLiteral("checks.lua"), &error),
                 qPrintable(error));
        // names keeps definition order, not sorted order.
        QCOMPARE(suite.names(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
        suite.bind(filled(2, 2, 0));
        const CheckRun b = suite.run(0);
        QCOMPARE(int(b.verdict.outcome), int(Outcome::MATCH));
        // print joins its arguments with spaces and ends with a newline, and the text is returned
        // with the run.
        QCOMPARE(b.output, QStringLiteral("seen 1\n"));
        // check() belongs to loading; a check that calls it errs.
        const CheckRun a = suite.run(1);
        QCOMPARE(int(a.verdict.outcome), int(Outcome::ERROR));
        QVERIFY(a.verdict.error.contains(QStringLiteral("只能在加载检查文件时调用")));
        // The failed check() call registered nothing.
        QCOMPARE(suite.names().size(), 2);
    }

    void snippets_become_bodies_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outcome");
        // to_body accepts a bare expression, an if header left open, a global x, y assignment or
        // code with its own return.
        QTest::newRow("expression") << "screen.get_color(0, 0) == 0x202020" << int(Outcome::MATCH);
        QTest::newRow("opened if") << "if (screen.get_color(0, 0) == 0x202020) then"
                                   << int(Outcome::MATCH);
        QTest::newRow("opened if, false") << "if (screen.get_color(0, 0) == 1) then"
                                          << int(Outcome::NO_MATCH);
        // Assigning global x, y to a found place counts as a match.
        QTest::newRow("x, y") << "x, y = 4, 5" << int(Outcome::MATCH);
        QTest::newRow("local x, y") << "local x, y = -1, -1" << int(Outcome::NO_MATCH);
        QTest::newRow("own return") << "local a = 2\nreturn a == 2" << int(Outcome::MATCH);
        QTest::newRow("broken") << "if then" << int(Outcome::ERROR);
    }
    void snippets_become_bodies()
    {
        QFETCH(QString, code);
        QFETCH(int, outcome);
        const Ran ran = run_body(check_snippet::to_body(code), filled(3, 3, 0x202020));
        QCOMPARE(int(ran.verdict.outcome), outcome);
    }

    // A runtime error names the line the author wrote, whatever the snippet was wrapped in.
    void snippet_lines_stay_where_they_were()
    {
        // The error is on the snippet's second line and the message must still cite :2:, so
        // whatever to_body adds must not shift line numbers.
        const Ran ran = run_body(check_snippet::to_body(QStringLiteral("x, y = 1, 1\nerror('here')")),
                                 filled(3, 3, 0));
        QVERIFY2(ran.verdict.error.contains(QStringLiteral(":2:")), qPrintable(ran.verdict.error));
    }
};

QTEST_GUILESS_MAIN(TestCheckSuite)
#include "test_check_suite.moc"
