/*
 * Checks, for every quarter turn and a range of zooms, both centred and panned, that an image
 * panel's reported pointer pixel agrees with three other views of it: what the panel draws under
 * the pointer, where its cursor cross meets, and the centre cell of a separate magnifier fed the
 * same image. The panel is rendered once before any pointer move, so that render has no cross. A
 * grid of pointer positions is then probed. Each reported colour is checked against the coded
 * image, that first render, a fresh render with the cross, and the magnifier. When built with
 * QRV_TEST_SCALE_FACTOR, main sets the Qt scale factor before the application exists and
 * initTestCase confirms a device pixel ratio of 2.
 */
#include "common/test_support.h"
#include "panel_test_util.h"
#include "ui/modules/color_picker/image_panel.h"
#include "ui/modules/color_picker/zoom_panel.h"
#include "ui/skin/skin_manager.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <vector>

using panel_test_util::code_of;
using panel_test_util::coded_image;

namespace {

// Floors each scaled coordinate so a logical point maps to the device pixel that holds it; at
// ratio 1.5, logical (3, 5) becomes (4.5, 7.5) and so device (4, 7).
QPoint device_pixel(const QPoint &logical, qreal dpr)
{
    return {static_cast<int>(std::floor(logical.x() * dpr)),
            static_cast<int>(std::floor(logical.y() * dpr))};
}

int rgb(const QImage &img, const QPoint &p)
{
    // Drops the alpha byte so the result compares directly with the 24-bit colours the panel
    // reports.
    return static_cast<int>(img.pixel(p) & 0xFFFFFF);
}

// The device pixel where the cursor cross's two lines meet: the row and the column that
// changed most between a render without the cross and one with it.
QPoint cross_centre(const QImage &before, const QImage &after)
{
    // Both images must have the same size, since before's dimensions are used to index after as
    // well.
    std::vector<int> rows(before.height()), cols(before.width());
    for (int y = 0; y < before.height(); ++y) {
        const auto *b = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const auto *a = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        for (int x = 0; x < before.width(); ++x) {
            if (b[x] != a[x]) {
                ++rows[y];
                ++cols[x];
            }
        }
    }
    // On a tie max_element keeps the first row or column, so a cross cut short by an edge can be
    // placed wrongly; the caller only asks for crosses away from the edges.
    const auto row = std::max_element(rows.begin(), rows.end()) - rows.begin();
    const auto col = std::max_element(cols.begin(), cols.end()) - cols.begin();
    return {static_cast<int>(col), static_cast<int>(row)};
}

} // namespace

// For every turn and zoom, the pixel a pointer move reports is the pixel shown under the
// pointer, the pixel under the red cross, and the magnifier's centre cell.
class TestPixelAgreement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        test_support::isolate();
#ifdef QRV_TEST_SCALE_FACTOR
        // A shown probe window is needed because the device pixel ratio is only known once the
        // window is exposed on a screen.
        QWidget probe;
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        QCOMPARE(probe.devicePixelRatioF(), 2.0);
#endif
    }

    void reported_shown_crossed_and_magnified_agree_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPoint>("centred_on");
        // Four turns times five scales times two positions gives 40 rows.
        for (int turns = 0; turns < 4; ++turns) {
            for (const double scale : {1.0, 1.5, 2.0, 3.0, 8.0}) {
                QTest::addRow("r%d s%g centred", turns * 90, scale) << turns << scale << QPoint();
                QTest::addRow("r%d s%g panned", turns * 90, scale)
                    << turns << scale << QPoint(31, 17);
            }
        }
    }
    void reported_shown_crossed_and_magnified_agree()
    {
        QFETCH(int, turns);
        QFETCH(double, scale);
        QFETCH(QPoint, centred_on);

        ImagePanel panel;
        panel.resize(321, 241);
        panel.set_image(coded_image(97, 61));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWindow *window = panel.windowHandle();
        panel.set_scale(scale);
        for (int i = 0; i < turns; ++i) {
            panel.rotate_right();
        }
        if (!centred_on.isNull()) {
            panel.center_on(centred_on.x(), centred_on.y());
        }
        const qreal dpr = panel.devicePixelRatioF();
        // Grabbed before any pointer move, so it holds the image without the cursor cross; all
        // shown colours are read from it.
        const QImage before = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int background =
            static_cast<int>(get_qcolor(QStringLiteral("bg_primary")).rgb() & 0xFFFFFF);
        ZoomPanel magnifier;
        magnifier.set_image(panel.image());

        int on_image = 0;
        // With steps of 17 and 23 on a 321 by 241 widget this probes 15 rows by 14 columns, 210
        // points per row.
        for (int y = 1; y < panel.height(); y += 17) {
            for (int x = 2; x < panel.width(); x += 23) {
                const QPoint pos(x, y);
                const QPoint device = device_pixel(pos, dpr);
                // A fresh spy for each point, so an empty spy means this move alone was not
                // reported.
                QSignalSpy moved(&panel, &ImagePanel::mouse_moved);
                QTest::mouseMove(window, pos);
                // A point the panel does not report must show only the background, so no image
                // pixel is drawn where nothing is reported.
                if (moved.isEmpty()) {
                    QVERIFY2(
                        rgb(before, device) == background,
                        qPrintable(
                            QStringLiteral("image shown at %1,%2 but not reported").arg(x).arg(y)));
                    continue;
                }
                ++on_image;
                const int px = moved.last().at(0).toInt();
                const int py = moved.last().at(1).toInt();
                const int color = moved.last().at(2).toInt();
                const QString where =
                    QStringLiteral("pointer %1,%2 reported %3,%4").arg(x).arg(y).arg(px).arg(py);
                // code_of ties each colour to its coordinates in coded_image, so this checks the
                // reported position against the reported colour.
                QCOMPARE(color, code_of(px, py));
                QVERIFY2(rgb(before, device) == color, qPrintable(where + " (shown)"));

                // Near the widget's edges the cross is cut short and its centre is not found
                // from the rows and columns it changes.
                const bool cross_whole =
                    x >= 12 && y >= 12 && x < panel.width() - 12 && y < panel.height() - 12;
                if (cross_whole) {
                    const QImage after =
                        panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
                    QVERIFY2(rgb(before, cross_centre(before, after)) == color,
                             qPrintable(where + " (cross)"));
                }

                magnifier.set_center(px, py);
                const QImage zoomed = magnifier.grab().toImage();
                // A point of the centre cell clear of the cross, the frame and the grid.
                QVERIFY2(rgb(zoomed, device_pixel(QPoint(128, 124), dpr)) == color,
                         qPrintable(where + " (magnifier)"));
            }
        }
        // Guards against a row that passes with every probe skipped because none landed on the
        // image.
        QVERIFY(on_image > 0);
    }
};

int main(int argc, char **argv)
{
#ifdef QRV_TEST_SCALE_FACTOR
    // Must be set before QApplication is constructed, because Qt reads it at start-up; that is why
    // this test has its own main instead of QTEST_MAIN.
    qputenv("QT_SCALE_FACTOR", QRV_TEST_SCALE_FACTOR);
#endif
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPixelAgreement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_pixel_agreement.moc"
