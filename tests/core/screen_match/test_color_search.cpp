#include "common/test_support.h"
#include "core/image_ops/color_similarity.h"
#include "core/screen_match/check_analysis.h"
#include "core/screen_match/color_search.h"
#include "core/screen_match/fragile_points.h"
#include "core/screen_match/pixel_grid.h"
#include "screen_fixtures.h"

#include <QtTest>

#include <random>

using namespace screen_match;
using namespace screen_fixtures;

Q_DECLARE_METATYPE(std::optional<screen_match::Region>)

class TestColorSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // The precomputed rule must say exactly what the default measure says, at every threshold
    // the scripts can pass (fractions, the gaps at 1 and 2, beyond 100, below 0).
    void similarity_rule_agrees_with_the_measure()
    {
        std::mt19937 rng(7);
        const QList<double> thresholds = {-5, 0, 0.5, 1, 2, 2.5, 3, 3.2, 14, 50, 89.9, 90,
                                          97, 98, 99, 99.5, 100, 100.1, 250};
        for (int i = 0; i < 20000; ++i) {
            const int a = int(rng() & 0xFFFFFF);
            // Near colours as often as far ones: the thresholds near 100 need them.
            const int spread = i % 2 ? 0xFF : 0x0F;
            int b = a;
            for (int shift : {16, 8, 0}) {
                const int c = ((a >> shift) & 0xFF) + int(rng() % (2 * spread + 1)) - spread;
                b = (b & ~(0xFF << shift)) | (std::clamp(c, 0, 255) << shift);
            }
            for (double s : thresholds) {
                const bool expected = image_ops::compare_color_vyk(b, a) >= s;
                const ColorRule rule({0, 0, a, std::nullopt}, s);
                if (rule.matches(quint32(b)) != expected) {
                    QFAIL(qPrintable(QStringLiteral("pixel %1 colour %2 similarity %3")
                                         .arg(b, 6, 16)
                                         .arg(a, 6, 16)
                                         .arg(s)));
                }
            }
        }
    }

    void offset_rule_bounds_each_channel_data()
    {
        QTest::addColumn<int>("pixel");
        QTest::addColumn<bool>("matches");
        // Colour 0x808080 with offset 0x102030: red may differ by 16, green 32, blue 48.
        QTest::newRow("equal") << 0x808080 << true;
        QTest::newRow("red at bound") << 0x908080 << true;
        QTest::newRow("red past bound") << 0x918080 << false;
        QTest::newRow("green at lower bound") << 0x806080 << true;
        QTest::newRow("green past lower bound") << 0x805F80 << false;
        QTest::newRow("blue at bound") << 0x8080B0 << true;
        QTest::newRow("blue past bound") << 0x8080B1 << false;
        // The channel bounds do not trade: 15 off in red does not buy green any room.
        QTest::newRow("mixed") << 0x8F5F80 << false;
    }
    void offset_rule_bounds_each_channel()
    {
        QFETCH(int, pixel);
        QFETCH(bool, matches);
        // A similarity would refuse the pixels the offset accepts: it must not be consulted.
        const ColorRule rule({0, 0, 0x808080, 0x102030}, 100);
        QCOMPARE(rule.matches(quint32(pixel)), matches);
        QCOMPARE(within_offset(quint32(pixel), 0x808080, 0x102030), matches);
    }

    void is_colors_reads_every_point_where_it_is()
    {
        QImage image = filled(10, 10, 0x000000);
        set(image, 2, 3, 0xFF0000);
        set(image, 9, 9, 0x00FF00);
        const PixelGrid grid(image);
        QVERIFY(is_colors(grid, {{2, 3, 0xFF0000, {}}, {9, 9, 0x00FF00, {}}}, 100));
        // An absent similarity means 100, which the measure rounds a one-step difference up to;
        // three steps off in one channel score 99.
        QVERIFY(is_colors(grid, {{2, 3, 0xFE0000, {}}}, DEFAULT_SIMILARITY));
        QVERIFY(!is_colors(grid, {{2, 3, 0xFC0000, {}}}, DEFAULT_SIMILARITY));
        QVERIFY(is_colors(grid, {{2, 3, 0xFC0000, {}}}, 99));
        // Outside the image never matches, whatever the similarity.
        QVERIFY(!is_colors(grid, {{2, 3, 0xFF0000, {}}, {10, 0, 0x000000, {}}}, 0));
        QVERIFY(!is_colors(grid, {{-1, 0, 0x000000, {}}}, 0));
        QVERIFY(!is_colors(grid, {}, 0));
        const QList<PointReading> r =
            read_points(grid, {{2, 3, 0xFF0000, {}}, {0, 0, 0xFFFFFF, {}}, {0, 10, 0, {}}}, 90);
        QCOMPARE(r.size(), 3);
        QVERIFY(r[0].inside && r[0].matches && r[0].similarity == 100 && r[0].color == 0xFF0000);
        QVERIFY(r[1].inside && !r[1].matches && r[1].similarity == 0 && r[1].color == 0);
        QVERIFY(!r[2].inside && !r[2].matches && r[2].color == -1);
    }

    void find_color_cases_data()
    {
        QTest::addColumn<QList<ColorPoint>>("points");
        QTest::addColumn<double>("similarity");
        QTest::addColumn<std::optional<Region>>("region");
        QTest::addColumn<QPoint>("expected");
        // Image (below): red at (5, 2), (1, 3) and (8, 8); green one right of each red.
        const QList<ColorPoint> red = {{0, 0, 0xFF0000, {}}};
        const QList<ColorPoint> pair = {{0, 0, 0xFF0000, {}}, {1, 0, 0x00FF00, {}}};
        const QList<ColorPoint> pair_absolute = {{5, 2, 0xFF0000, {}}, {6, 2, 0x00FF00, {}}};
        QTest::newRow("topmost row first") << red << 100.0 << std::optional<Region>() << QPoint(5, 2);
        QTest::newRow("absolute and relative agree")
            << pair_absolute << 100.0 << std::optional<Region>() << QPoint(5, 2);
        QTest::newRow("region skips the first")
            << pair << 100.0 << std::optional<Region>(Region{0, 3, 9, 9}) << QPoint(1, 3);
        QTest::newRow("region corners in either order")
            << pair << 100.0 << std::optional<Region>(Region{9, 9, 0, 3}) << QPoint(1, 3);
        QTest::newRow("region bounds included")
            << red << 100.0 << std::optional<Region>(Region{8, 8, 8, 8}) << QPoint(8, 8);
        QTest::newRow("region off the image")
            << red << 100.0 << std::optional<Region>(Region{20, 20, 30, 30}) << NOT_FOUND;
        QTest::newRow("region reaching past the edge is cut")
            << red << 100.0 << std::optional<Region>(Region{-5, 4, 50, 50}) << QPoint(8, 8);
        // The green right of (8, 8) is at (9, 8): inside; a point beyond the edge never matches.
        QTest::newRow("point beyond the right edge")
            << QList<ColorPoint>{{0, 0, 0xFF0000, {}}, {2, 0, 0x000000, {}}} << 100.0
            << std::optional<Region>(Region{8, 8, 9, 9}) << NOT_FOUND;
        // The second point lies 5 rows above the anchor: only the red at (8, 8) leaves room.
        QTest::newRow("point above the anchor")
            << QList<ColorPoint>{{0, 5, 0xFF0000, {}}, {1, 0, 0x000000, {}}} << 100.0
            << std::optional<Region>() << QPoint(8, 8);
        QTest::newRow("offset point") << QList<ColorPoint>{{0, 0, 0xF01010, 0x101010}} << 100.0
                                      << std::optional<Region>() << QPoint(5, 2);
        QTest::newRow("nothing") << QList<ColorPoint>{{0, 0, 0x0000FF, {}}} << 90.0
                                 << std::optional<Region>() << NOT_FOUND;
        QTest::newRow("similarity above 100") << red << 101.0 << std::optional<Region>() << NOT_FOUND;
    }
    void find_color_cases()
    {
        QFETCH(QList<ColorPoint>, points);
        QFETCH(double, similarity);
        QFETCH(std::optional<Region>, region);
        QFETCH(QPoint, expected);
        QImage image = filled(10, 10, 0x000000);
        for (const QPoint &p : {QPoint(5, 2), QPoint(1, 3), QPoint(8, 8)}) {
            set(image, p.x(), p.y(), 0xFF0000);
            set(image, p.x() + 1, p.y(), 0x00FF00);
        }
        QCOMPARE(find_color(PixelGrid(image), points, similarity, region), expected);
    }

    // The fast search (rarest point first, blocks skipped) against the plain scan over every
    // anchor, on images where matches are common and rare.
    void find_color_agrees_with_a_plain_scan()
    {
        std::mt19937 rng(11);
        const QList<int> palette = {0x101010, 0x202020, 0xE0E0E0, 0x2060C0, 0x2262C2};
        for (int round = 0; round < 60; ++round) {
            const int w = 70 + int(rng() % 140), h = 20 + int(rng() % 40);
            const QImage image = patchy(w, h, rng(), palette);
            QList<ColorPoint> points;
            const int n = 1 + int(rng() % 4);
            for (int i = 0; i < n; ++i) {
                ColorPoint p{int(rng() % 12) - 6, int(rng() % 12) - 6,
                             palette[int(rng() % quint32(palette.size()))], {}};
                if (rng() % 4 == 0)
                    p.offset = 0x030303;
                points.append(p);
            }
            const double similarity = QList<double>{90, 95, 99, 100}[int(rng() % 4)];
            std::optional<Region> region;
            if (rng() % 2)
                region = Region{int(rng() % w) - 5, int(rng() % h), int(rng() % w) + 5,
                                int(rng() % h)};
            const QList<QPoint> expected = all_anchors(image, points, similarity, region);
            const PixelGrid grid(image);
            QCOMPARE(find_color(grid, points, similarity, region),
                     expected.isEmpty() ? NOT_FOUND : expected.first());
            const MatchList all = find_color_all(grid, points, similarity, region, 5);
            QCOMPARE(all.count, qint64(expected.size()));
            QCOMPARE(all.positions, expected.mid(0, 5));
        }
    }

    // The threshold analysis: the check matches exactly up to the similarity it reports.
    void best_similarity_is_the_edge_of_matching()
    {
        std::mt19937 rng(5);
        const QList<int> palette = {0x808080, 0x848080, 0x8A8A70, 0x909090, 0x400000};
        for (int round = 0; round < 40; ++round) {
            const QImage image = patchy(40, 30, rng(), palette);
            const PixelGrid grid(image);
            QList<ColorPoint> points = {{3, 3, 0x808080, {}}, {5, 4, 0x888888, {}}};
            if (round % 3 == 0)
                points.append({4, 6, 0x8A8A70, 0x050505});
            std::optional<Region> region;
            if (round % 2)
                region = Region{2, 2, 30, 20};
            const std::optional<int> best = find_color_best_similarity(grid, points, region);
            if (!best) {
                QVERIFY(all_anchors(image, points, 0, region).isEmpty());
                continue;
            }
            QVERIFY(!all_anchors(image, points, *best, region).isEmpty());
            if (*best < 100)
                QVERIFY(all_anchors(image, points, *best + 1, region).isEmpty());

            const std::optional<int> own = is_colors_best_similarity(grid, points);
            if (own) {
                QVERIFY(is_colors(grid, points, *own));
                if (*own < 100)
                    QVERIFY(!is_colors(grid, points, *own + 1));
            } else {
                QVERIFY(!is_colors(grid, points, 0));
            }
        }
        // Offset points alone: the similarity does not matter.
        const QImage grey = filled(5, 5, 0x808080);
        QCOMPARE(is_colors_best_similarity(PixelGrid(grey), {{1, 1, 0x818181, 0x010101}}),
                 std::optional<int>(NO_SIMILARITY_POINTS));
        QCOMPARE(find_color_best_similarity(PixelGrid(grey), {{0, 0, 0x707070, 0x010101}}, {}),
                 std::optional<int>());
    }

    void fragile_points_and_the_steadier_offer()
    {
        // Left half white, right half black: a point on the border column is fragile.
        QImage image = filled(20, 20, 0xFFFFFF);
        for (int y = 0; y < 20; ++y) {
            for (int x = 10; x < 20; ++x)
                set(image, x, y, 0x000000);
        }
        const PixelGrid grid(image);
        const std::optional<FragileCheck> edge = check_fragile(grid, {9, 10, 0xFFFFFF, {}}, 90);
        QVERIFY(edge && edge->fragile);
        QCOMPARE(edge->weakest, 0);
        QVERIFY(edge->steadier);
        // The offer lies inside the white half, where every neighbour is white too.
        QVERIFY(edge->steadier->x <= 8);
        QCOMPARE(edge->steadier->color, 0xFFFFFF);
        QCOMPARE(edge->steadier->y, 10);

        const std::optional<FragileCheck> inside = check_fragile(grid, {4, 4, 0xFFFFFF, {}}, 90);
        QVERIFY(inside && !inside->fragile);
        QVERIFY(!inside->steadier);
        // A corner pixel has three neighbours; those outside the image do not count.
        QVERIFY(!check_fragile(grid, {0, 0, 0xFFFFFF, {}}, 90)->fragile);
        QVERIFY(!check_fragile(grid, {20, 0, 0xFFFFFF, {}}, 90));
        // Nor does a point that shows something else where it lies, however its neighbours look.
        QVERIFY(!check_fragile(grid, {9, 10, 0xFF0000, {}}, 90));
        QVERIFY(!check_fragile(grid, {4, 4, 0x000000, {}}, 90));

        // A one-pixel line: fragile, and no pixel nearby shows the line's colour steadily.
        QImage line = filled(9, 9, 0x000000);
        for (int y = 0; y < 9; ++y)
            set(line, 4, y, 0xFFFFFF);
        const std::optional<FragileCheck> thin = check_fragile(PixelGrid(line), {4, 4, 0xFFFFFF, {}}, 90);
        QVERIFY(thin && thin->fragile);
        QVERIFY(!thin->steadier);
    }

    // The lab's view of a single colour call: the similarity it could reach, every place a
    // search matches, and fragility only where a point meets its colour.
    void analysis_of_one_call()
    {
        QImage image = filled(20, 20, 0xFFFFFF);
        for (int y = 0; y < 20; ++y) {
            for (int x = 10; x < 20; ++x)
                set(image, x, y, 0x000000);
        }
        const PixelGrid grid(image);
        ScreenCall is;
        is.kind = ScreenCall::Kind::IS_COLORS;
        is.points = {{9, 5, 0xFFFFFF, {}}, {4, 5, 0xFF0000, {}}, {3, 3, 0xFFFFFF, {}}};
        is.similarity = 90;
        is.readings = read_points(grid, is.points, is.similarity);
        ScreenTrace trace;
        trace.add(is);
        CheckAnalysis a = analyse_check(grid, trace);
        QVERIFY(a.applicable);
        QCOMPARE(a.fragile.size(), 3);
        QVERIFY(a.fragile[0] && a.fragile[0]->fragile); // on the border
        QVERIFY(!a.fragile[1]);                          // not red there: no verdict on shifts
        QVERIFY(a.fragile[2] && !a.fragile[2]->fragile);
        QCOMPARE(a.best_similarity, std::optional<int>(image_ops::compare_color_vyk(0xFFFFFF, 0xFF0000)));

        ScreenCall find;
        find.kind = ScreenCall::Kind::FIND_COLOR;
        find.points = {{0, 0, 0xFFFFFF, {}}, {1, 0, 0x000000, {}}};
        find.similarity = 100;
        find.position = find_color(grid, find.points, 100);
        find.matched = find.position != NOT_FOUND;
        ScreenTrace found;
        found.add(find);
        a = analyse_check(grid, found);
        QCOMPARE(a.matches.count, qint64(20)); // the border, once per row
        QCOMPARE(a.positions, (QList<QPoint>{QPoint(9, 0), QPoint(10, 0)}));
        QCOMPARE(a.best_similarity, std::optional<int>(100));

        // Two calls, or another kind: nothing to analyse.
        found.add(find);
        QVERIFY(!analyse_check(grid, found).applicable);
    }
};

QTEST_GUILESS_MAIN(TestColorSearch)
#include "test_color_search.moc"
