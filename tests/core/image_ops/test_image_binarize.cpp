/*
 * Tests the image_ops binarisation and pixel lookup functions: threshold_image by luma or Otsu,
 * binarize_image_by_color with a per-channel tolerance, binarize_image_by_similarity using the
 * colour measures, and get_pixel_color and find_color. Inputs come from the fixture helpers or are
 * built pixel by pixel. Each binarised result is expected to be a Grayscale8 image the size of the
 * input, holding only 0 and 255. White marks pixels above the threshold or matching the colour,
 * and the invert flag swaps the two. Other pixel layouts, null images and wide rows with random
 * alpha check that every path reads plain RGB.
 */
#include "common/test_support.h"
#include "core/image_ops/image_pixels.h"
#include "core/image_ops/image_threshold.h"
#include "fixture_images.h"

#include <QtTest>

#include <algorithm>

using namespace image_ops;

namespace {

// Every value a black-and-white result holds, and the result's layout, checked in one place.
QSet<int> levels(const QImage &bw)
{
    // Reads one byte per pixel, so the set is meaningful only on 8-bit results such as Grayscale8;
    // callers check the format first.
    QSet<int> out;
    for (int y = 0; y < bw.height(); ++y) {
        const uchar *line = bw.constScanLine(y);
        for (int x = 0; x < bw.width(); ++x) {
            out.insert(line[x]);
        }
    }
    return out;
}

int at(const QImage &bw, int x, int y)
{
    // Assumes one byte per pixel, as in the Grayscale8 results.
    return bw.constScanLine(y)[x];
}

QImage grey_strip(std::initializer_list<int> greys)
{
    // One row with one pixel per listed grey; equal channels make the luma equal the grey.
    QImage img(int(greys.size()), 1, QImage::Format_RGB32);
    int x = 0;
    for (int g : greys) {
        img.setPixel(x++, 0, qRgb(g, g, g));
    }
    return img;
}

} // namespace

class TestImageBinarize : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void threshold_fixed_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("out");
        // A pixel at the threshold turns black; only values strictly above it turn white.
        QTest::newRow("grey 128 at 128") << 0x808080 << 128 << 0;
        QTest::newRow("grey 129 at 128") << 0x818181 << 128 << 255;
        // Red luma 0.299 * 255 = 76.245 rounds to 76.
        QTest::newRow("red at 76") << 0xFF0000 << 76 << 0;
        QTest::newRow("red at 75") << 0xFF0000 << 75 << 255;
        // Blue luma 0.114 * 255 = 29.07; green 0.587 * 255 = 149.685 rounds up to 150.
        QTest::newRow("blue at 29") << 0x0000FF << 29 << 0;
        QTest::newRow("green at 149") << 0x00FF00 << 149 << 255;
        QTest::newRow("green at 150") << 0x00FF00 << 150 << 0;
        // At 255 even white stays black, while -1 turns even black, with luma 0, white.
        QTest::newRow("white at 255") << 0xFFFFFF << 255 << 0;
        QTest::newRow("black at -1") << 0x000000 << -1 << 255;
    }
    void threshold_fixed()
    {
        QFETCH(int, color);
        QFETCH(int, threshold);
        // A 3x2 single-colour image must come back as Grayscale8 of the same size holding a single
        // level.
        const QImage bw = threshold_image(fixture::filled(3, 2, color), threshold);
        QCOMPARE(bw.format(), QImage::Format_Grayscale8);
        QCOMPARE(bw.size(), QSize(3, 2));
        QFETCH(int, out);
        QCOMPARE(levels(bw), QSet<int>{out});
    }

    void otsu_splits_two_levels()
    {
        // The third argument selects Otsu, so the fixed value 0 is ignored; grey 50 comes out
        // black and 200 white.
        const QImage bw = threshold_image(grey_strip({50, 200, 50, 200, 200, 50}), 0, true);
        QCOMPARE(at(bw, 0, 0), 0);
        QCOMPARE(at(bw, 1, 0), 255);
        QCOMPARE(at(bw, 5, 0), 0);
        QCOMPARE(at(bw, 4, 0), 255);
        // A fixed threshold above both levels would give all black: Otsu really ran.
        QCOMPARE(levels(threshold_image(grey_strip({50, 200}), 220)), QSet<int>{0});
    }

    void otsu_threshold_data()
    {
        QTest::addColumn<QList<int>>("greys");
        QTest::addColumn<int>("threshold");
        QTest::newRow("two levels equal counts") << QList<int>{50, 200, 50, 200} << 50;
        // A single level has no split to make, so 0 is returned.
        QTest::newRow("single level keeps 0") << QList<int>{90, 90, 90} << 0;
        // Splitting after 20 leaves the widest gap between the class means.
        QTest::newRow("three levels") << QList<int>{10, 20, 240} << 20;
        // An empty histogram with a total of 0 also gives 0.
        QTest::newRow("empty histogram") << QList<int>{} << 0;
    }
    void otsu_threshold()
    {
        QFETCH(QList<int>, greys);
        qint64 hist[256] = {};
        for (int g : greys) {
            ++hist[g];
        }
        // otsu_threshold takes the 256-bin histogram and the pixel count.
        QTEST(image_ops::otsu_threshold(hist, greys.size()), "threshold");
    }

    void otsu_tie_keeps_lowest_level()
    {
        // Levels 0 and 255 with nothing between: every t in 0..254 gives the same variance.
        qint64 hist[256] = {};
        hist[0] = 3;
        hist[255] = 3;
        // Among equal variances the lowest t wins.
        QCOMPARE(image_ops::otsu_threshold(hist, 6), 0);
    }

    void single_grey_level_with_otsu()
    {
        // Otsu on one level returns 0: grey 10 lies above it and turns white, while black equals
        // it and stays black.
        QCOMPARE(levels(threshold_image(fixture::filled(4, 4, 0x0A0A0A), 0, true)), QSet<int>{255});
        QCOMPARE(levels(threshold_image(fixture::filled(4, 4, 0x000000), 0, true)), QSet<int>{0});
    }

    void binarize_by_color_data()
    {
        QTest::addColumn<int>("pixel");
        QTest::addColumn<int>("tr");
        QTest::addColumn<int>("tg");
        QTest::addColumn<int>("tb");
        QTest::addColumn<bool>("match");
        // Tolerance is inclusive per channel: a difference of 16 passes at 16, and 17 fails.
        QTest::newRow("exact, zero tolerance") << 0x808080 << 0 << 0 << 0 << true;
        QTest::newRow("off by one, zero tolerance") << 0x808081 << 0 << 0 << 0 << false;
        QTest::newRow("red +16 within 16") << 0x908080 << 16 << 16 << 16 << true;
        QTest::newRow("red -16 within 16") << 0x708080 << 16 << 16 << 16 << true;
        QTest::newRow("red +17 beyond 16") << 0x918080 << 16 << 16 << 16 << false;
        QTest::newRow("green -17 beyond 16") << 0x806F80 << 16 << 16 << 16 << false;
        QTest::newRow("blue +17 beyond 16") << 0x808091 << 16 << 16 << 16 << false;
        QTest::newRow("own tolerance per channel") << 0x80A080 << 0 << 32 << 0 << true;
        QTest::newRow("tolerance of another channel") << 0x80A080 << 32 << 0 << 32 << false;
        // A very large tolerance still works: black matches grey 0x808080 at 100000.
        QTest::newRow("huge tolerance") << 0x000000 << 100000 << 100000 << 100000 << true;
        // A negative tolerance rejects even an exact match.
        QTest::newRow("negative tolerance") << 0x808080 << -1 << 0 << 0 << false;
    }
    void binarize_by_color()
    {
        QFETCH(int, pixel);
        QFETCH(int, tr);
        QFETCH(int, tg);
        QFETCH(int, tb);
        QFETCH(bool, match);
        // A black background with one test pixel at (1,1); the target 0x808080 is far from black,
        // so only that pixel can match.
        const QImage img = fixture::with_pixels(3, 2, 0x000000, {{QPoint(1, 1), pixel}});
        const RgbTolerance tol{tr, tg, tb};
        const QImage bw = binarize_image_by_color(img, 0x808080, tol);
        QCOMPARE(bw.format(), QImage::Format_Grayscale8);
        QCOMPARE(bw.size(), img.size());
        QCOMPARE(at(bw, 1, 1), match ? 255 : 0);
        const QImage inv = binarize_image_by_color(img, 0x808080, tol, true);
        QCOMPARE(at(inv, 1, 1), match ? 0 : 255);
        // Both the plain and the inverted output must hold only 0 and 255.
        QVERIFY(levels(bw).subtract({0, 255}).isEmpty());
        QVERIFY(levels(inv).subtract({0, 255}).isEmpty());
    }

    void other_pixel_layouts_read_as_plain_rgb_data()
    {
        QTest::addColumn<QImage>("image");
        // A fully transparent red pixel is still red: alpha is dropped, not blended.
        QImage argb(2, 1, QImage::Format_ARGB32);
        argb.setPixel(0, 0, qRgba(255, 0, 0, 0));
        argb.setPixel(1, 0, qRgba(0, 0, 255, 255));
        QTest::newRow("ARGB32") << argb;
        // Half-transparent red stored premultiplied must still read back close to red.
        QImage half(2, 1, QImage::Format_ARGB32);
        half.setPixel(0, 0, qRgba(255, 0, 0, 128));
        half.setPixel(1, 0, qRgba(0, 0, 255, 255));
        QTest::newRow("premultiplied") << half.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("RGBA8888") << argb.convertToFormat(QImage::Format_RGBA8888);
        // Index 1 holds red, so (0,0) reads red only through the palette.
        QImage indexed(2, 1, QImage::Format_Indexed8);
        indexed.setColorTable({qRgb(0, 0, 255), qRgb(255, 0, 0)});
        indexed.setPixel(0, 0, 1);
        indexed.setPixel(1, 0, 0);
        QTest::newRow("palette") << indexed;
        QImage opaque(2, 1, QImage::Format_RGB32);
        opaque.setPixel(0, 0, qRgb(255, 0, 0));
        opaque.setPixel(1, 0, qRgb(0, 0, 255));
        QTest::newRow("RGB888") << opaque.convertToFormat(QImage::Format_RGB888);
        // The tolerance of 2 and the 0xFCFCFC mask below leave room for rounding in these layout
        // conversions.
        QTest::newRow("RGB16") << opaque.convertToFormat(QImage::Format_RGB16);
    }
    void other_pixel_layouts_read_as_plain_rgb()
    {
        QFETCH(QImage, image);
        const QImage bw = binarize_image_by_color(image, 0xFF0000, {2, 2, 2});
        QCOMPARE(at(bw, 0, 0), 255);
        QCOMPARE(at(bw, 1, 0), 0);
        // The mask drops the two low bits of every channel before comparing.
        QCOMPARE(get_pixel_color(image, 0, 0) & 0xFCFCFC, 0xFC0000);
        // find_color with its default window and tolerance returns the exact blue at (1,0).
        QCOMPARE(image_ops::find_color(image, 0x0000FF), std::optional(std::make_pair(1, 0)));
    }

    void binarize_by_similarity_data()
    {
        QTest::addColumn<int>("algorithm");
        QTest::addColumn<double>("similarity");
        QTest::addColumn<bool>("grey_matches");
        // Grey 0x808080 against black: default 14, manhattan 49, euclidean ~49.8.
        QTest::newRow("default below") << int(ColorSimilarityAlgorithm::DEFAULT) << 40.0 << false;
        QTest::newRow("default at") << int(ColorSimilarityAlgorithm::DEFAULT) << 14.0 << true;
        QTest::newRow("manhattan at") << int(ColorSimilarityAlgorithm::MANHATTAN) << 49.0 << true;
        QTest::newRow("manhattan above")
            << int(ColorSimilarityAlgorithm::MANHATTAN) << 50.0 << false;
        QTest::newRow("euclidean") << int(ColorSimilarityAlgorithm::EUCLIDEAN) << 49.7 << true;
        QTest::newRow("euclidean above")
            << int(ColorSimilarityAlgorithm::EUCLIDEAN) << 49.9 << false;
        // Algorithm 42 is unknown and behaves like the default row at 40.
        QTest::newRow("unknown picks default") << 42 << 40.0 << false;
    }
    void binarize_by_similarity()
    {
        QFETCH(int, algorithm);
        QFETCH(double, similarity);
        QFETCH(bool, grey_matches);
        const auto alg = static_cast<ColorSimilarityAlgorithm>(algorithm);
        // (0,0) the target itself, (1,0) grey, (2,0) white (similarity about 0 everywhere).
        const QImage img = fixture::with_pixels(
            3, 1, 0x000000, {{QPoint(1, 0), 0x808080}, {QPoint(2, 0), 0xFFFFFF}});
        const QImage bw = binarize_image_by_similarity(img, 0x000000, similarity, alg);
        QCOMPARE(bw.format(), QImage::Format_Grayscale8);
        // The target itself always matches, and white stays unmatched in every row.
        QCOMPARE(at(bw, 0, 0), 255);
        QCOMPARE(at(bw, 1, 0), grey_matches ? 255 : 0);
        QCOMPARE(at(bw, 2, 0), 0);
        const QImage inv = binarize_image_by_similarity(img, 0x000000, similarity, alg, true);
        QCOMPARE(at(inv, 0, 0), 0);
        QCOMPARE(at(inv, 1, 0), grey_matches ? 0 : 255);
        QCOMPARE(at(inv, 2, 0), 255);
    }

    void get_pixel_color_bounds_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("color");
        // coord_color encodes x and y, so reading the wrong pixel shows as a wrong value.
        QTest::newRow("inside") << 3 << 1 << fixture::coord_color(3, 1);
        QTest::newRow("last pixel") << 4 << 2 << fixture::coord_color(4, 2);
        // Coordinates one past either edge, or negative, give 0.
        QTest::newRow("x = width") << 5 << 0 << 0;
        QTest::newRow("y = height") << 0 << 3 << 0;
        QTest::newRow("negative") << -1 << 0 << 0;
    }
    void get_pixel_color_bounds()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        // A 5x3 ARGB32 coordinate image; its last valid pixel is (4,2).
        QTEST(get_pixel_color(fixture::coord_image(5, 3, QImage::Format_ARGB32), x, y), "color");
    }

    void find_color_data()
    {
        // Right and bottom of -1 mean up to the image edge; left and top are inclusive, right and
        // bottom exclusive.
        QTest::addColumn<QList<int>>("args"); // left, top, right, bottom, tolerance
        QTest::addColumn<int>("color");
        QTest::addColumn<QPoint>("found"); // (-1, -1) for no value
        // 100 x 6 image, background black; targets at (5,2), (1,3), (70,4) and a near colour.
        QTest::newRow("whole image, topmost wins")
            << QList<int>{0, 0, -1, -1, 0} << 0xFF0000 << QPoint(5, 2);
        // The scan runs row by row from the top, so (5,2) beats (1,3) in the whole image, and
        // starting at row 3 finds (1,3).
        QTest::newRow("start below the first")
            << QList<int>{0, 3, -1, -1, 0} << 0xFF0000 << QPoint(1, 3);
        // Right 5 excludes column 5, leaving (1,3).
        QTest::newRow("right is exclusive")
            << QList<int>{0, 0, 5, -1, 0} << 0xFF0000 << QPoint(1, 3);
        // Bottom 2 covers only rows 0 and 1, where no red lies.
        QTest::newRow("bottom is exclusive")
            << QList<int>{0, 0, -1, 2, 0} << 0xFF0000 << QPoint(-1, -1);
        // Left 6 skips both column 1 and column 5.
        QTest::newRow("left skips columns")
            << QList<int>{6, 0, -1, -1, 0} << 0xFF0000 << QPoint(70, 4);
        QTest::newRow("past a block boundary")
            << QList<int>{0, 4, -1, -1, 0} << 0xFF0000 << QPoint(70, 4);
        // Right and bottom beyond the image are clipped to it.
        QTest::newRow("right past width clipped")
            << QList<int>{6, 4, 500, 500, 0} << 0xFF0000 << QPoint(70, 4);
        // The near colour 0x00FF00 differs by 3 in blue, so tolerance 3 finds it at the last
        // pixel, (99,5), and tolerance 2 does not.
        QTest::newRow("tolerance reaches near colour")
            << QList<int>{0, 0, -1, -1, 3} << 0x00FF03 << QPoint(99, 5);
        QTest::newRow("tolerance too small")
            << QList<int>{0, 0, -1, -1, 2} << 0x00FF03 << QPoint(-1, -1);
        QTest::newRow("no match") << QList<int>{0, 0, -1, -1, 0} << 0x123456 << QPoint(-1, -1);
        // Negative left and top act as 0.
        QTest::newRow("negative left and top")
            << QList<int>{-5, -5, -1, -1, 0} << 0xFF0000 << QPoint(5, 2);
        // Left beyond right gives an empty window and no result.
        QTest::newRow("empty window") << QList<int>{50, 0, 40, -1, 0} << 0xFF0000 << QPoint(-1, -1);
    }
    void find_color()
    {
        QFETCH(QList<int>, args);
        QFETCH(int, color);
        QFETCH(QPoint, found);
        const QImage img = fixture::with_pixels(100, 6, 0x000000,
                                                {{QPoint(1, 3), 0xFF0000},
                                                 {QPoint(5, 2), 0xFF0000},
                                                 {QPoint(70, 4), 0xFF0000},
                                                 {QPoint(99, 5), 0x00FF00}});
        // One tolerance for all three channels.
        const RgbTolerance tol{args[4], args[4], args[4]};
        const auto got = image_ops::find_color(img, color, args[0], args[1], args[2], args[3], tol);
        if (found == QPoint(-1, -1)) {
            QVERIFY(!got.has_value());
        } else {
            QVERIFY(got.has_value());
            QCOMPARE(QPoint(got->first, got->second), found);
        }
    }

    void wide_rows_match_the_channel_rule_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("tol");
        QTest::addColumn<bool>("invert");
        QTest::addColumn<int>("spread"); // channels scatter by up to this much round the target
        // Tolerance 0 with spread 1 leaves each channel within one of the target, so both matches
        // and misses occur.
        QTest::newRow("tolerance 0") << 0x7F8081 << 0 << false << 1;
        QTest::newRow("tolerance 3") << 0x7F8081 << 3 << false << 6;
        QTest::newRow("tolerance 3 inverted") << 0x7F8081 << 3 << true << 6;
        // Targets near 0 and 255 make the clamp below pile values at the channel limits, testing
        // windows cut off there.
        QTest::newRow("window clipped at 0") << 0x020101 << 4 << false << 6;
        QTest::newRow("window clipped at 255") << 0xFEFFFD << 4 << false << 6;
    }
    void wide_rows_match_the_channel_rule()
    {
        // Rows longer than the internal blocks, colours scattered round the target, random alpha.
        QFETCH(int, target);
        QFETCH(int, tol);
        QFETCH(bool, invert);
        QFETCH(int, spread);
        const int w = 203, h = 5;
        QImage img(w, h, QImage::Format_ARGB32);
        // A fixed seed keeps the pixels the same on every run.
        quint32 seed = 99;
        const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int c[3];
                for (int k = 0; k < 3; ++k) {
                    // k = 0, 1, 2 take red, green and blue from the target.
                    const int t = (target >> (16 - 8 * k)) & 0xFF;
                    // Adds an offset in -spread..spread, clamped to 0..255.
                    c[k] = std::clamp(t + int((next() >> 16) % (2 * spread + 1)) - spread, 0, 255);
                }
                // Alpha is random; the reference rule below ignores it, so the binariser must too.
                img.setPixel(x, y, qRgba(c[0], c[1], c[2], int(next() >> 24)));
            }
        }
        const QImage bw = binarize_image_by_color(img, target, {tol, tol, tol}, invert);
        std::optional<std::pair<int, int>> first;
        int matches = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb p = img.pixel(x, y);
                // Reference rule: all three channels within tol, inclusive, read from the
                // non-premultiplied ARGB32 source.
                const bool m = qAbs(qRed(p) - ((target >> 16) & 0xFF)) <= tol &&
                               qAbs(qGreen(p) - ((target >> 8) & 0xFF)) <= tol &&
                               qAbs(qBlue(p) - (target & 0xFF)) <= tol;
                matches += m;
                // The first match in row-major order at x >= 7 is what find_color must report with
                // left 7, whichever row it lies in.
                if (m && !first && x >= 7) {
                    first = std::make_pair(x, y);
                }
                // m != invert flips the expected white when the output is inverted.
                QCOMPARE(at(bw, x, y), (m != invert) ? 255 : 0);
            }
        }
        // Both outcomes must occur, or the comparison above would prove little.
        QVERIFY2(matches > 0 && matches < w * h, qPrintable(QString::number(matches)));
        // Top 0 with right and bottom -1 searches the rest of the image from column 7.
        QCOMPARE(image_ops::find_color(img, target, 7, 0, -1, -1, {tol, tol, tol}), first);
    }

    void null_images()
    {
        const QImage null;
        // A null input gives a null image from every binariser, 0 from get_pixel_color and no
        // position from find_color.
        QVERIFY(threshold_image(null).isNull());
        QVERIFY(threshold_image(null, 0, true).isNull());
        QVERIFY(binarize_image_by_color(null, 0).isNull());
        QVERIFY(binarize_image_by_similarity(null, 0).isNull());
        QCOMPARE(get_pixel_color(null, 0, 0), 0);
        QVERIFY(!image_ops::find_color(null, 0).has_value());
    }
};

QTEST_GUILESS_MAIN(TestImageBinarize)
#include "test_image_binarize.moc"
