/*
 * Tests ViewTransform, which maps between widget coordinates and pixels of an image shown at a
 * scale, a quarter-turn rotation and a pan offset, together with the zoom_levels helpers that
 * pick, clamp and step scales. Each case builds a transform from an ImageState, the widget size,
 * the image size and sometimes a device pixel ratio, then checks image_to_widget, widget_to_image,
 * pixel_under, transform and visible_image_rect against worked numbers or against each other.
 * Round trips and corner checks run over every turn and several scales and ratios.
 */
#include "common/test_support.h"
#include "core/view/view_transform.h"
#include "core/view/zoom_levels.h"

#include <QtTest>

#include <cmath>

namespace {

// Builds an ImageState with only scale, rotation and offsets set; every other field keeps its
// default.
ImageState state_of(double scale, int rotation, double ox = 0.0, double oy = 0.0)
{
    ImageState s;
    s.scale = scale;
    s.rotation = rotation;
    s.offset_x = ox;
    s.offset_y = oy;
    return s;
}

} // namespace

class TestViewTransform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    // Worked examples of the mapping: a 750 x 1334 screenshot at scale 1, widget point
    // C + (-100, 50) under each quarter turn.
    void maps_worked_examples_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QPoint>("expected");
        // With no turn the image centre (375, 667) sits at the widget centre, so (-100, 50) gives
        // (375 - 100, 667 + 50) = (275, 717).
        QTest::newRow("0") << 0 << QPoint(275, 717);
        // A turn of 90 sends widget offset (-100, 50) to image offset (+50, +100) from the centre,
        // giving (425, 767).
        QTest::newRow("90") << 90 << QPoint(425, 767);
        QTest::newRow("180") << 180 << QPoint(475, 617);
        QTest::newRow("270") << 270 << QPoint(325, 567);
    }
    void maps_worked_examples()
    {
        QFETCH(int, rotation);
        QFETCH(QPoint, expected);
        const ViewTransform t(state_of(1.0, rotation), QSizeF(640, 480), QSize(750, 1334));
        // The centre is half the widget size plus the pan, here (320, 240) with no pan.
        QCOMPARE(t.centre(), QPointF(320, 240));
        QCOMPARE(t.widget_to_image(t.centre() + QPointF(-100, 50)), expected);
    }

    // The device pixel at the displayed top-left corner of the view holds the image corner that
    // the quarter turn brings there; scale and offsets must not matter.
    void displayed_top_left_corner_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("expected");
        const QSize img(750, 1334);
        for (const double scale : {1.0, 2.0, 3.0, 8.0}) {
            const QByteArray s = QByteArray::number(scale);
            QTest::newRow("0@" + s) << 0 << scale << QPoint(0, 0);
            // At 90 the bottom-left image pixel shows at the top-left; at 180 the bottom-right; at
            // 270 the top-right.
            QTest::newRow("90@" + s) << 90 << scale << QPoint(0, img.height() - 1);
            QTest::newRow("180@" + s) << 180 << scale << QPoint(img.width() - 1, img.height() - 1);
            QTest::newRow("270@" + s) << 270 << scale << QPoint(img.width() - 1, 0);
        }
    }
    void displayed_top_left_corner()
    {
        QFETCH(int, rotation);
        QFETCH(double, scale);
        QFETCH(QPoint, expected);
        const QSize img(750, 1334);
        // The pan of (12, -30) moves the centre, but the corner is measured from the centre, so
        // the expected pixel does not depend on it.
        const ViewTransform t(state_of(scale, rotation, 12, -30), QSizeF(800, 600), img);
        const bool turned = rotation == 90 || rotation == 270;
        // For 90 and 270 the shown width comes from the image height and the shown height from its
        // width.
        const double shown_w = scale * (turned ? img.height() : img.width());
        const double shown_h = scale * (turned ? img.width() : img.height());
        const QPointF corner = t.centre() - QPointF(shown_w / 2, shown_h / 2);
        QCOMPARE(t.pixel_under(corner, 1.0), expected);
        // Half a device pixel above and to the left is off the image.
        QVERIFY(!ViewTransform::contains(img, t.widget_to_image(corner - QPointF(0.5, 0.5))));
    }

    // Drawing a pixel's centre and mapping the device pixel there back gives the same pixel, for
    // every turn, zoom level, pan and device pixel ratio.
    void round_trip_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dpr");
        for (const int rotation : {0, 90, 180, 270}) {
            // Every scale in zoom_levels::SCALE_LEVELS is tried.
            for (const double scale : zoom_levels::SCALE_LEVELS) {
                for (const double dpr : {1.0, 1.5, 2.0}) {
                    QTest::addRow("r%d s%g d%g", rotation, scale, dpr) << rotation << scale << dpr;
                }
            }
        }
    }
    void round_trip()
    {
        QFETCH(int, rotation);
        QFETCH(double, scale);
        QFETCH(double, dpr);
        // Odd image and widget sizes with fractional pans keep the centre off whole pixels.
        const QSize img(301, 157);
        const ViewTransform t(state_of(scale, rotation, 17.25, -9.5), QSizeF(641, 479), img, dpr);
        for (int y = 0; y < img.height(); y += 13) {
            for (int x = 0; x < img.width(); x += 11) {
                const QPointF centre = t.image_to_widget(QPointF(x + 0.5, y + 0.5));
                // The fractional mapping must invert exactly at pixel centres.
                QCOMPARE(t.widget_to_image_f(centre), QPointF(x + 0.5, y + 0.5));
                // Below one device pixel per image pixel a device pixel covers several image
                // pixels, so pixel_under need not return this one.
                if (scale * dpr >= 1.0) {
                    // Each image pixel covers at least one whole device pixel there.
                    QCOMPARE(t.pixel_under(centre, dpr), QPoint(x, y));
                }
            }
        }
    }

    // Odd widget sizes and fractional pans still start the pixel grid on a device pixel, and the
    // nudge stays below half a device pixel.
    void pixel_grid_starts_on_a_device_pixel_data()
    {
        QTest::addColumn<double>("dpr");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void pixel_grid_starts_on_a_device_pixel()
    {
        QFETCH(double, dpr);
        for (const int rotation : {0, 90, 180, 270}) {
            for (const double scale : {0.125, 0.75, 1.0, 1.5, 3.0}) {
                const ImageState s = state_of(scale, rotation, 3.3, -7.7);
                const ViewTransform t(s, QSizeF(641, 479), QSize(99, 57), dpr);
                // The image origin times dpr must fall on a whole device pixel, within 1e-9.
                const QPointF origin = t.image_to_widget(QPointF(0, 0)) * dpr;
                QVERIFY(std::abs(origin.x() - std::round(origin.x())) < 1e-9);
                QVERIFY(std::abs(origin.y() - std::round(origin.y())) < 1e-9);
                // The nudge is how far the centre moved from half the widget plus the pan to put
                // the origin on the grid; with a width of 641 the unnudged centre x is 320.5 +
                // 3.3.
                const QPointF nudge = t.centre() - QPointF(641 / 2.0 + 3.3, 479 / 2.0 - 7.7);
                QVERIFY(std::abs(nudge.x()) * dpr <= 0.5 + 1e-9);
                QVERIFY(std::abs(nudge.y()) * dpr <= 0.5 + 1e-9);
            }
        }
    }

    // A point half a pixel beside the image is not column or row 0.
    void points_beside_the_image_are_off_it_data()
    {
        QTest::addColumn<QPointF>("image_point");
        QTest::newRow("left") << QPointF(-0.5, 10.5);
        QTest::newRow("above") << QPointF(10.5, -0.5);
        QTest::newRow("right") << QPointF(100.25, 10.5);
        // 100.25 lies past the right edge at 100, and 50.0 is exactly the bottom edge, which
        // belongs to no row.
        QTest::newRow("below") << QPointF(10.5, 50.0);
    }
    void points_beside_the_image_are_off_it()
    {
        QFETCH(QPointF, image_point);
        const QSize img(100, 50);
        for (const int rotation : {0, 90, 180, 270}) {
            const ViewTransform t(state_of(8.0, rotation), QSizeF(400, 300), img);
            // At scale 8 half a pixel is four widget units, so a mapping that truncated toward
            // zero would land -0.5 on column or row 0.
            const QPoint pixel = t.widget_to_image(t.image_to_widget(image_point));
            QVERIFY2(!ViewTransform::contains(img, pixel),
                     qPrintable(QStringLiteral("rotation %1 gave %2, %3")
                                    .arg(rotation)
                                    .arg(pixel.x())
                                    .arg(pixel.y())));
        }
    }

    void transform_matches_mapping()
    {
        const QSize img(750, 1334);
        for (const int rotation : {0, 90, 180, 270}) {
            const ViewTransform t(state_of(1.5, rotation, -40, 25), QSizeF(500, 700), img);
            for (const QPointF p : {QPointF(0, 0), QPointF(749.5, 3), QPointF(12, 1333)}) {
                // The QTransform used for painting must agree with image_to_widget to 1e-9, so
                // drawing and hit-testing meet.
                const QPointF a = t.transform().map(p);
                const QPointF b = t.image_to_widget(p);
                QVERIFY(std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9);
            }
        }
    }

    void centring_offsets()
    {
        const QSize img(750, 1334);
        // Offsets put the given image point at the widget centre: ((375 - 100) * 0.25, (667 - 200)
        // * 0.25) = (68.75, 116.75).
        QCOMPARE(ViewTransform::centring_offsets(state_of(0.25, 0), img, 100, 200),
                 QPointF(68.75, 116.75));
        for (const int rotation : {0, 90, 180, 270}) {
            ImageState s = state_of(3.0, rotation, 99, -99);
            const QPointF off = ViewTransform::centring_offsets(s, img, 321, 1000);
            // The incoming pan of (99, -99) is replaced, so the result must not depend on it.
            s.offset_x = off.x();
            s.offset_y = off.y();
            const ViewTransform t(s, QSizeF(640, 480), img);
            // With those offsets image point (321, 1000) lands on the centre of a 640 x 480 widget
            // under every turn.
            QCOMPARE(t.image_to_widget(QPointF(321, 1000)), QPointF(320, 240));
        }
    }

    // The painted source area follows the widget, not the image: a 4K image at 8x needs only
    // the pixels that reach the screen.
    void visible_rect_follows_the_screen_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<int>("rotation");
        QTest::newRow("4k") << QSize(2160, 3840) << 0;
        QTest::newRow("4k turned") << QSize(2160, 3840) << 90;
        QTest::newRow("small") << QSize(256, 256) << 270;
    }
    void visible_rect_follows_the_screen()
    {
        QFETCH(QSize, image);
        QFETCH(int, rotation);
        const QSizeF widget(800, 600);
        const ViewTransform t(state_of(8.0, rotation, 33, -21), widget, image);
        const QRect seen = t.visible_image_rect(1);
        QVERIFY(!seen.isEmpty());
        // At scale 8 an 800-wide widget shows 100 image pixels; 104 squared bounds either
        // orientation of the 800 x 600 view with a margin of four.
        QVERIFY(seen.width() * seen.height() <= (800 / 8 + 4) * (800 / 8 + 4));
        // Every device pixel of the widget shows a pixel inside the drawn area.
        for (double y = 0.0; y < widget.height(); y += 7.0) {
            for (double x = 0.0; x < widget.width(); x += 7.0) {
                // Sampling every 7 widget units, each point that shows an image pixel must find
                // that pixel inside the visible rect.
                const QPoint p = t.pixel_under(QPointF(x, y), 1.0);
                if (ViewTransform::contains(image, p)) {
                    QVERIFY2(seen.contains(p), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
            }
        }
    }

    void visible_rect_empty_when_panned_away()
    {
        // A pan of 5000 puts the 256 x 256 image far off the 800 x 600 widget.
        const ViewTransform far(state_of(1.0, 0, 5000, 0), QSizeF(800, 600), QSize(256, 256));
        QVERIFY(far.visible_image_rect().isEmpty());
        // Offsets of 1e12 must still give an empty rect.
        const ViewTransform huge(state_of(8.0, 90, 1e12, -1e12), QSizeF(800, 600),
                                 QSize(2160, 3840));
        QVERIFY(huge.visible_image_rect().isEmpty());
        const ViewTransform none(state_of(1.0, 0), QSizeF(800, 600), QSize(0, 0));
        // An empty image has no visible rect.
        QVERIFY(none.visible_image_rect().isEmpty());
    }

    void zoom_steps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        // At 0.125 stepping out stays put, as 8.0 stays put stepping in.
        QTest::newRow("0.125") << 0.125 << 0.25 << 0.125;
        QTest::newRow("0.25") << 0.25 << 0.5 << 0.125;
        // A scale between levels steps out to 0.75 and in to 1.5, the same results as stepping
        // from 1.0.
        QTest::newRow("0.9 between levels") << 0.9 << 1.5 << 0.75;
        QTest::newRow("1.0") << 1.0 << 1.5 << 0.75;
        QTest::newRow("6.0") << 6.0 << 8.0 << 4.0;
        QTest::newRow("8.0") << 8.0 << 8.0 << 6.0;
    }
    void zoom_steps()
    {
        QFETCH(double, from);
        QFETCH(double, in);
        QFETCH(double, out);
        QCOMPARE(zoom_levels::step_in(from), in);
        QCOMPARE(zoom_levels::step_out(from), out);
    }

    void clamp_scale_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // Scales clamp to the range 0.125 through 8; NaN falls back to 1.0 and infinity clamps to
        // 8.
        QTest::newRow("above") << 20.0 << 8.0;
        QTest::newRow("below") << 0.01 << 0.125;
        QTest::newRow("negative") << -3.0 << 0.125;
        QTest::newRow("inside") << 2.5 << 2.5;
        QTest::newRow("nan") << std::nan("") << 1.0;
        QTest::newRow("infinite") << HUGE_VAL << 8.0;
    }
    void clamp_scale()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(zoom_levels::clamp_scale(value), expected);
    }

    void fit_scale_shows_the_whole_image()
    {
        for (const QSize img :
             {QSize(750, 1334), QSize(2160, 3840), QSize(1, 1), QSize(4000, 10)}) {
            const QSizeF widget(640, 480);
            const double s = zoom_levels::fit_scale(widget, img);
            // The whole image must fit inside the widget at the chosen scale.
            QVERIFY(img.width() * s <= widget.width() && img.height() * s <= widget.height());
            // One side fills 95 % of its room.
            const double fill =
                std::max(img.width() * s / widget.width(), img.height() * s / widget.height());
            // The tighter side fills 95 % of its room, e.g. 750 x 1334 in 640 x 480 is bound by
            // height, giving s = 0.95 * 480 / 1334.
            QVERIFY(std::abs(fill - 0.95) < 1e-9);
        }
        // An empty image or an empty widget gives scale 1.0.
        QCOMPARE(zoom_levels::fit_scale(QSizeF(640, 480), QSize(0, 0)), 1.0);
        QCOMPARE(zoom_levels::fit_scale(QSizeF(0, 0), QSize(10, 10)), 1.0);
    }

    void normalized_rotation_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("expected");
        // Rotations reduce to 0, 90, 180 or 270: -90 becomes 270, 450 becomes 90, and 135, not a
        // multiple of 90, becomes 90.
        QTest::newRow("-90") << -90 << 270;
        QTest::newRow("450") << 450 << 90;
        QTest::newRow("360") << 360 << 0;
        QTest::newRow("135") << 135 << 90;
    }
    void normalized_rotation()
    {
        QFETCH(int, degrees);
        QFETCH(int, expected);
        QCOMPARE(zoom_levels::normalized_rotation(degrees), expected);
    }
};

QTEST_GUILESS_MAIN(TestViewTransform)
#include "test_view_transform.moc"
