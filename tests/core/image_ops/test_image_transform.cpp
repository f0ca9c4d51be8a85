/*
 * Drives the image_ops scaling, cropping, encoding, rotation and flipping functions through Qt
 * Test, with most cases in `*_data` tables that the matching slot reads back through QFETCH. The
 * fixture's coordinate image gives each pixel a colour built from its position, so comparing
 * `rgb_at` with `coord_color` shows where a source pixel ended up after a transform. The checks
 * pin exact output sizes, which inputs give a null image or an empty string, and whether alpha and
 * colour survive each step.
 */
#include "common/test_support.h"
#include "core/image_ops/image_encoding.h"
#include "core/image_ops/image_transform.h"
#include "fixture_images.h"

#include <QtTest>

using namespace image_ops;
using fixture::coord_color;
using fixture::rgb_at;

class TestImageTransform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test slot.
    void initTestCase() { test_support::isolate(); }

    void scale_sizes_data()
    {
        QTest::addColumn<QSize>("in");
        QTest::addColumn<double>("scale");
        // An empty expected size marks a row whose scale must give a null image rather than a
        // zero-sized one.
        QTest::addColumn<QSize>("out"); // empty: null result
        // Each side is multiplied and truncated: 5 * 0.5 = 2.5 becomes 2 and 3 * 0.5 = 1.5 becomes
        // 1.
        QTest::newRow("half of 5x3") << QSize(5, 3) << 0.5 << QSize(2, 1);
        QTest::newRow("double") << QSize(4, 3) << 2.0 << QSize(8, 6);
        QTest::newRow("truncates") << QSize(10, 10) << 0.99 << QSize(9, 9);
        // 3 * 0.3 = 0.9 truncates to a height of 0, so the whole result is null even though the
        // width would be 1.
        QTest::newRow("side truncates to zero") << QSize(5, 3) << 0.3 << QSize();
        QTest::newRow("zero") << QSize(5, 3) << 0.0 << QSize();
        QTest::newRow("negative") << QSize(5, 3) << -2.0 << QSize();
        QTest::newRow("not a number") << QSize(5, 3) << qQNaN() << QSize();
        // A factor this large would make sides far beyond what an image can hold, so it counts as
        // a failure rather than an attempt.
        QTest::newRow("absurdly large") << QSize(5, 3) << 1e9 << QSize();
    }
    void scale_sizes()
    {
        QFETCH(QSize, in);
        QFETCH(double, scale);
        QFETCH(QSize, out);
        const QImage img = scale_image(fixture::coord_image(in.width(), in.height()), scale);
        // QSize::isEmpty is true for the default QSize(), which is how the table marks rows that
        // must give a null image.
        if (out.isEmpty()) {
            QVERIFY(img.isNull());
        } else {
            QCOMPARE(img.size(), out);
        }
    }

    void scale_keeps_flat_colour_and_alpha()
    {
        // 7 * 1.7 = 11.9 and 5 * 1.7 = 8.5 truncate to 11 x 8, and a flat fill must stay exactly
        // that colour at every pixel after resampling.
        const QImage flat = scale_image(fixture::filled(7, 5, 0x3C6E91), 1.7);
        QCOMPARE(flat.size(), QSize(11, 8));
        for (int y = 0; y < flat.height(); ++y) {
            for (int x = 0; x < flat.width(); ++x) {
                QCOMPARE(rgb_at(flat, x, y), 0x3C6E91);
            }
        }
        // Fully transparent input checks that scaling keeps an alpha channel instead of flattening
        // it to opaque.
        QImage clear(6, 6, QImage::Format_ARGB32);
        clear.fill(qRgba(10, 20, 30, 0));
        const QImage scaled = scale_image(clear, 0.5);
        QVERIFY(scaled.hasAlphaChannel());
        QCOMPARE(qAlpha(scaled.pixel(1, 1)), 0);
    }

    void scale_is_lanczos()
    {
        // Upscaling a hard edge with a Lanczos kernel overshoots (ringing); bilinear never does.
        QImage edge(8, 1, QImage::Format_RGB32);
        for (int x = 0; x < 8; ++x) {
            // Left half dark and right half light, so the only hard edge lies between x = 3 and x
            // = 4.
            edge.setPixel(x, 0, x < 4 ? qRgb(64, 64, 64) : qRgb(192, 192, 192));
        }
        const QImage up = scale_image(edge, 4.0);
        int lo = 255, hi = 0;
        for (int x = 0; x < up.width(); ++x) {
            lo = std::min(lo, qRed(up.pixel(x, 0)));
            hi = std::max(hi, qRed(up.pixel(x, 0)));
        }
        // The failure message prints the observed minimum and maximum of the red channel.
        QVERIFY2(lo < 64 && hi > 192, qPrintable(QStringLiteral("%1..%2").arg(lo).arg(hi)));
        // The edge stays where it was.
        QVERIFY(qRed(up.pixel(8, 0)) < 80);
        QVERIFY(qRed(up.pixel(23, 0)) > 176);
    }

    void rect_region_data()
    {
        // The four values go to get_rect_region in this order; right and bottom are exclusive, so
        // {1, 2, 4, 7} gives a 3 x 5 block at (1, 2).
        QTest::addColumn<QList<int>>("rect"); // left, top, right, bottom
        QTest::addColumn<QRect>("expected");  // null: no result
        // The corners are reordered first: left 20 and right 10 give x 10..20, top 30 and bottom
        // 10 give y 10..30.
        QTest::newRow("corners swapped") << QList<int>{20, 30, 10, 10} << QRect(10, 10, 10, 20);
        QTest::newRow("in order") << QList<int>{1, 2, 4, 7} << QRect(1, 2, 3, 5);
        // The rectangle is clipped to the 100 x 100 image: x 90..150 keeps 90..100 and y -5..3
        // keeps 0..3.
        QTest::newRow("past the edges") << QList<int>{90, -5, 150, 3} << QRect(90, 0, 10, 3);
        QTest::newRow("whole image") << QList<int>{-10, -10, 500, 500} << QRect(0, 0, 100, 100);
        // Equal left and right leave no width, which gives a null image instead of an empty one.
        QTest::newRow("zero width") << QList<int>{5, 5, 5, 9} << QRect();
        QTest::newRow("outside") << QList<int>{200, 200, 300, 300} << QRect();
    }
    void rect_region()
    {
        QFETCH(QList<int>, rect);
        QFETCH(QRect, expected);
        const QImage img = fixture::coord_image(100, 100);
        const QImage cut = get_rect_region(img, rect[0], rect[1], rect[2], rect[3]);
        if (expected.isNull()) {
            QVERIFY(cut.isNull());
            // The hex form must also give an empty string whenever the region is null.
            QVERIFY(get_rect_png_hex(img, rect[0], rect[1], rect[2], rect[3]).isEmpty());
            return;
        }
        QCOMPARE(cut.size(), expected.size());
        // QRect::right() and bottom() are inclusive, so these two checks compare the first and
        // last pixels of the cut with the source.
        QCOMPARE(rgb_at(cut, 0, 0), coord_color(expected.left(), expected.top()));
        QCOMPARE(rgb_at(cut, cut.width() - 1, cut.height() - 1),
                 coord_color(expected.right(), expected.bottom()));
        // The PNG text form decodes back to the same block.
        const QString hex = get_rect_png_hex(img, rect[0], rect[1], rect[2], rect[3]);
        // The hex text must use upper-case digits only.
        QCOMPARE(hex, hex.toUpper());
        const QImage back = QImage::fromData(QByteArray::fromHex(hex.toLatin1()), "PNG");
        // Both sides are converted to RGB32 so that a different pixel format after the PNG round
        // trip does not fail the comparison.
        QCOMPARE(back.convertToFormat(QImage::Format_RGB32),
                 cut.convertToFormat(QImage::Format_RGB32));
    }

    void bytes_to_hex_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("upper");
        QTest::addColumn<QString>("hex");
        QTest::newRow("upper") << QByteArray("\x00\xAB\x1F\x09", 4) << true << "00AB1F09";
        QTest::newRow("lower") << QByteArray("\x00\xAB\x1F\x09", 4) << false << "00ab1f09";
        QTest::newRow("empty") << QByteArray() << true << "";
    }
    void bytes_to_hex()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, upper);
        // QTEST compares the call's result with the "hex" column of the current row.
        QTEST(image_ops::bytes_to_hex(bytes, upper), "hex");
    }

    void png_keeps_pixel_layout()
    {
        QImage img(3, 2, QImage::Format_ARGB32);
        // A partly transparent, non-premultiplied colour, so the round trip shows whether alpha
        // and colour survive without premultiplication losses.
        img.fill(qRgba(200, 100, 50, 77));
        const QByteArray png = image_to_png_bytes(img);
        // The PNG signature starts with the byte 0x89 followed by "PNG".
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage back = QImage::fromData(png, "PNG");
        QVERIFY(back.hasAlphaChannel());
        QCOMPARE(back.pixel(2, 1), img.pixel(2, 1));
        // A null image encodes to no bytes at all.
        QVERIFY(image_to_png_bytes(QImage()).isEmpty());
    }

    void jpeg_data()
    {
        QTest::addColumn<int>("quality");
        QTest::newRow("default") << 85;
        // Out-of-range qualities must still produce a decodable JPEG of the right size.
        QTest::newRow("below range") << 0;
        QTest::newRow("above range") << 1000;
    }
    void jpeg()
    {
        QFETCH(int, quality);
        // Fully transparent red: the JPEG shows red, so alpha was dropped rather than blended.
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(qRgba(255, 0, 0, 0));
        const QByteArray jpg = image_to_jpeg_bytes(img, quality);
        // Every JPEG stream begins with the SOI marker bytes FF D8.
        QVERIFY(jpg.startsWith("\xFF\xD8"));
        const QImage back = QImage::fromData(jpg, "JPEG");
        QCOMPARE(back.size(), img.size());
        QVERIFY(qRed(back.pixel(8, 8)) > 200);
        QVERIFY(qGreen(back.pixel(8, 8)) < 40);
        // The encoder works on its own copy, so the caller's ARGB pixels still hold alpha 0.
        QCOMPARE(img.pixel(0, 0), qRgba(255, 0, 0, 0)); // input untouched
    }

    void jpeg_of_greys_and_rects()
    {
        QImage grey(8, 8, QImage::Format_Grayscale8);
        grey.fill(200);
        const QImage back = QImage::fromData(image_to_jpeg_bytes(grey), "JPEG");
        // A grey-only source survives the lossy encoding within 3 levels.
        QVERIFY(qAbs(qRed(back.pixel(4, 4)) - 200) <= 3);
        // The corners are reordered as in get_rect_region: x 10..30 and y 20..30, so the decoded
        // cut is 20 x 10.
        const QString hex = get_rect_jpeg_hex(fixture::coord_image(40, 40), 30, 30, 10, 20, 90);
        const QImage cut = QImage::fromData(QByteArray::fromHex(hex.toLatin1()), "JPEG");
        QCOMPARE(cut.size(), QSize(20, 10));
        QVERIFY(image_to_jpeg_bytes(QImage()).isEmpty());
    }

    void quarter_turns_data()
    {
        QTest::addColumn<double>("angle");
        // `turn` indexes the `to` table in quarter_turns, and odd turns swap width and height.
        QTest::addColumn<int>("turn"); // 1: counter-clockwise, 2: half, 3: clockwise, 0: none
        QTest::addColumn<int>("format");
        const struct
        {
            const char *name;
            double angle;
            int turn;
        } angles[] = {{"90", 90, 1},   {"180", 180, 2}, {"270", 270, 3}, {"-90", -90, 3},
                      {"450", 450, 1}, {"0", 0, 0},     {"360", 360, 0}};
        const struct
        {
            const char *name;
            QImage::Format format;
        } formats[] = {{"RGB32", QImage::Format_RGB32},
                       {"premultiplied", QImage::Format_ARGB32_Premultiplied},
                       {"RGB888", QImage::Format_RGB888},
                       {"palette", QImage::Format_Indexed8}};
        // Every angle is tried with every format, so a palette or 24-bit source must rotate as
        // exactly as RGB32 does.
        for (const auto &f : formats) {
            for (const auto &a : angles) {
                QTest::addRow("%s %s", a.name, f.name) << a.angle << a.turn << int(f.format);
            }
        }
    }
    void quarter_turns()
    {
        QFETCH(double, angle);
        QFETCH(int, turn);
        QFETCH(int, format);
        const int w = 3, h = 2;
        const QImage src = fixture::coord_image(w, h, QImage::Format(format));
        const QImage out = rotate_image(src, angle);
        // For the 3 x 2 source an odd turn gives 2 x 3.
        QCOMPARE(out.size(), turn % 2 ? QSize(h, w) : QSize(w, h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Where the source pixel (x, y) lands for each turn.
                const QPoint to[4] = {
                    {x, y}, {y, w - 1 - x}, {w - 1 - x, h - 1 - y}, {h - 1 - y, x}};
                QCOMPARE(rgb_at(out, to[turn].x(), to[turn].y()), coord_color(x, y));
            }
        }
    }

    void free_rotation()
    {
        const QImage src = fixture::filled(10, 10, 0xFFFFFF);
        const QImage out = rotate_image(src, 45);
        // 10 * 1.414 = 14.14, rounded up to 15.
        QCOMPARE(out.size(), QSize(15, 15)); // ceil(10 * sqrt 2)
        // Corners of the result lie outside the rotated square and must be black, while the centre
        // stays white.
        QCOMPARE(rgb_at(out, 0, 0), 0x000000);
        QCOMPARE(rgb_at(out, 14, 14), 0x000000);
        QCOMPARE(rgb_at(out, 7, 7), 0xFFFFFF);
        QCOMPARE(rgb_at(out, 7, 0), 0xFFFFFF); // a corner now points up

        // Counter-clockwise: a mark right of centre moves up at 30 degrees.
        QImage marked = fixture::filled(21, 21, 0x000000);
        // The mark sits 8 pixels right of the 21 x 21 centre row.
        marked.setPixel(18, 10, qRgb(255, 0, 0));
        const QImage turned = rotate_image(marked, 30);
        QPoint red(-1, -1);
        for (int y = 0; y < turned.height(); ++y) {
            for (int x = 0; x < turned.width(); ++x) {
                // If several pixels stay pure red after resampling, the last one found in scan
                // order is kept.
                if (rgb_at(turned, x, y) == 0xFF0000) {
                    red = QPoint(x, y);
                }
            }
        }
        // Turning the offset (8, 0) by 30 degrees counter-clockwise gives about (+6.9, -4) in
        // screen coordinates, so the mark must land right of and above centre.
        const double cx = turned.width() / 2.0, cy = turned.height() / 2.0;
        QVERIFY2(red.y() < cy - 2 && red.x() > cx + 4,
                 qPrintable(QStringLiteral("%1,%2").arg(red.x()).arg(red.y())));

        // An opaque ARGB source shows that the uncovered corners become transparent when the input
        // has alpha.
        QImage alpha(4, 4, QImage::Format_ARGB32);
        alpha.fill(qRgba(255, 255, 255, 255));
        const QImage ta = rotate_image(alpha, 10);
        QVERIFY(ta.hasAlphaChannel());
        QCOMPARE(qAlpha(ta.pixel(0, 0)), 0);
    }

    void flips()
    {
        const QImage src = fixture::coord_image(3, 2);
        // The default flip mirrors left to right, and passing false mirrors top to bottom.
        const QImage h = flip_image(src);
        const QImage v = flip_image(src, false);
        QCOMPARE(h.size(), src.size());
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                QCOMPARE(rgb_at(h, 2 - x, y), coord_color(x, y));
                QCOMPARE(rgb_at(v, x, 1 - y), coord_color(x, y));
            }
        }
    }

    void null_images()
    {
        const QImage null;
        QVERIFY(scale_image(null, 2).isNull());
        QVERIFY(get_rect_region(null, 0, 0, 5, 5).isNull());
        QVERIFY(rotate_image(null, 90).isNull());
        // Both the quarter-turn angle and a free angle must turn a null image into a null image.
        QVERIFY(rotate_image(null, 33).isNull());
        QVERIFY(flip_image(null).isNull());
        QVERIFY(get_rect_png_hex(null, 0, 0, 1, 1).isEmpty());
        QVERIFY(get_rect_jpeg_hex(null, 0, 0, 1, 1).isEmpty());
        // A non-finite angle gives a null image even for a valid source.
        QVERIFY(rotate_image(fixture::filled(2, 2, 0), qInf()).isNull());
    }
};

QTEST_GUILESS_MAIN(TestImageTransform)
#include "test_image_transform.moc"
