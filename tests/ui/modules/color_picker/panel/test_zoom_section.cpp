/*
 * Tests the magnifier panel and the section that wraps it. In the coded source image each pixel's
 * colour is derived from its position, so every magnifier cell can be checked against its exact
 * source pixel. Cells that fall off the image are expected in the theme's edge colour. Other tests
 * pin the panel's size constants, the black-or-white choice of cross colour, the grid, frame and
 * cross when the grid is hidden or no image is set, and the section's grid button and the calls it
 * forwards to its panel.
 */
#include "common/test_support.h"
#include "panel_test_util.h"
#include "ui/modules/color_picker/zoom_panel.h"
#include "ui/modules/color_picker/zoom_section.h"
#include "ui/skin/skin_manager.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using panel_test_util::code_of;
using panel_test_util::coded_image;

namespace {

int rgb(const QImage &img, int x, int y)
{
    return static_cast<int>(img.pixel(x, y) & 0xFFFFFF);
}

// A point inside cell (dx, dy) that no grid line, frame line or cross touches.
QPoint in_cell(int dx, int dy)
{
    // The 3-pixel inset keeps the sampled point off the grid line drawn on a cell's first column
    // and off the frame and cross.
    return {dx * ZoomPanel::CELL_SIZE + 3, dy * ZoomPanel::CELL_SIZE + 3};
}

int theme_rgb(const char *token)
{
    return static_cast<int>(get_qcolor(QString::fromLatin1(token)).rgb() & 0xFFFFFF);
}

QColor grid_color()
{
    // Expected grid and frame colours for the current light or dark theme; the pixel checks below
    // compare against these exact values.
    return is_dark_mode() ? QColor(45, 48, 52) : QColor(192, 192, 192);
}
QColor frame_color()
{
    return is_dark_mode() ? QColor(192, 192, 192) : QColor(75, 78, 82);
}

} // namespace

class TestZoomSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { test_support::isolate(); }

    void constants_fit_together()
    {
        // 253 is 2 × 126 + 1, so the side has a single middle pixel at 126, and the cross spans
        // 123 to 130 around it.
        QCOMPARE(ZoomPanel::SIDE_LEN, 253);
        QCOMPARE(ZoomPanel::HALF_SIDE_LEN, 126);
        QCOMPARE(ZoomPanel::ZIHSPIX, 11);
        QCOMPARE(ZoomPanel::CROSS_START, 123);
        QCOMPARE(ZoomPanel::CROSS_END, 130);
        ZoomPanel panel;
        QCOMPARE(panel.size(), QSize(253, 253));
    }

    // Every cell shows its own pixel, or the edge colour where the square leaves the image.
    void cells_show_the_pixels_round_the_centre_data()
    {
        QTest::addColumn<QPoint>("centre");
        QTest::addColumn<int>("format");
        // Centres at the image's corners, or far outside it, put some or all cells off the image;
        // the format rows check that reading pixels does not depend on the source's pixel format.
        QTest::newRow("top-left") << QPoint(0, 0) << int(QImage::Format_RGB32);
        QTest::newRow("middle") << QPoint(40, 25) << int(QImage::Format_RGB32);
        QTest::newRow("bottom-right") << QPoint(96, 60) << int(QImage::Format_RGB32);
        QTest::newRow("rgb888") << QPoint(5, 50) << int(QImage::Format_RGB888);
        QTest::newRow("premultiplied") << QPoint(90, 3) << int(QImage::Format_ARGB32_Premultiplied);
        QTest::newRow("far off") << QPoint(-400, 900) << int(QImage::Format_RGB32);
    }
    void cells_show_the_pixels_round_the_centre()
    {
        QFETCH(QPoint, centre);
        QFETCH(int, format);
        const QImage source = coded_image(97, 61).convertToFormat(QImage::Format(format));
        ZoomPanel panel;
        panel.set_image(source);
        panel.set_center(centre.x(), centre.y());
        // The centre is kept as given even when it lies off the image, as in the far-off row.
        QCOMPARE(panel.center(), centre);
        const QImage shown = panel.grab().toImage();
        const int edge = theme_rgb("zoom_edge");
        for (int dy = 0; dy < ZoomPanel::PIXEL_COUNT; ++dy) {
            for (int dx = 0; dx < ZoomPanel::PIXEL_COUNT; ++dx) {
                // Cell (dx, dy) shows the source pixel offset by dx - 11 and dy - 11 from the
                // centre, so cell (11, 11) is the centre; with centre (0, 0), cell (0, 0) maps to
                // (-11, -11) and must show the edge colour.
                const int x = centre.x() - 11 + dx;
                const int y = centre.y() - 11 + dy;
                const bool on = x >= 0 && y >= 0 && x < 97 && y < 61;
                const QPoint p = in_cell(dx, dy);
                QCOMPARE(rgb(shown, p.x(), p.y()), on ? code_of(x, y) : edge);
            }
        }
    }

    void cross_contrasts_with_the_centre_colour_data()
    {
        QTest::addColumn<int>("color");
        QTest::addColumn<QColor>("cross");
        // The switch from white to black falls between grey 128 and grey 129, and full green and
        // full red get opposite crosses, so the channels are not weighed equally.
        QTest::newRow("mid grey 128") << 0x808080 << QColor(Qt::white);
        QTest::newRow("grey 129") << 0x818181 << QColor(Qt::black);
        QTest::newRow("pure green") << 0x00FF00 << QColor(Qt::black);
        QTest::newRow("pure red") << 0xFF0000 << QColor(Qt::white);
    }
    void cross_contrasts_with_the_centre_colour()
    {
        QFETCH(int, color);
        QFETCH(QColor, cross);
        QImage img(30, 30, QImage::Format_RGB32);
        img.fill(QColor::fromRgb(static_cast<QRgb>(color)));
        // A distinct top-left pixel lets the later move to (0, 0) prove that current_color is read
        // again once the centre is back on the image.
        img.setPixel(0, 0, qRgb(0x10, 0x20, 0x30));
        ZoomPanel panel;
        panel.set_image(img);
        panel.set_center(10, 10);
        QCOMPARE(panel.current_color(), color);
        QCOMPARE(panel.cross_color(), cross);
        const QImage shown = panel.grab().toImage();
        // Row 126 is the middle row and column 124 lies in the cross span, so this samples the
        // horizontal arm; the next line samples the vertical arm at column 126.
        QCOMPARE(shown.pixelColor(124, 126), cross);
        QCOMPARE(shown.pixelColor(126, 129), cross);
        // Off the image the colour and so the cross stay as they were.
        panel.set_center(500, -3);
        QCOMPARE(panel.current_color(), color);
        QCOMPARE(panel.cross_color(), cross);
        panel.set_center(0, 0);
        QCOMPARE(panel.current_color(), 0x102030);
    }

    void grid_off_keeps_frame_and_cross()
    {
        ZoomPanel panel;
        panel.set_image(coded_image(60, 60));
        panel.set_center(30, 30);
        const QImage with_grid = panel.grab().toImage();
        panel.set_grid_visible(false);
        const QImage without = panel.grab().toImage();
        // A grid line between cells 2 and 3, away from the frame.
        QCOMPARE(with_grid.pixelColor(33, 5), grid_color());
        // With the grid hidden, the same point shows cell 3 of the top row, source pixel (22, 19),
        // so the grid line was drawn over that cell's first column.
        QCOMPARE(rgb(without, 33, 5), code_of(30 - 11 + 3, 30 - 11));
        // No line along the top or left edge.
        QCOMPARE(rgb(with_grid, 0, 5), code_of(19, 19));
        QCOMPARE(rgb(with_grid, 5, 0), code_of(19, 19));
        // Frame and cross are drawn whether or not the grid is.
        for (const QImage &img : {with_grid, without}) {
            QCOMPARE(img.pixelColor(121, 112), frame_color());
            QCOMPARE(img.pixelColor(112, 132), frame_color());
            QCOMPARE(img.pixelColor(124, 126), panel.cross_color());
        }
    }

    void without_image_shows_grid_and_frame_only()
    {
        ZoomPanel panel;
        panel.set_grid_visible(false);
        const QImage shown = panel.grab().toImage();
        QCOMPARE(rgb(shown, 5, 5), theme_rgb("bg_primary"));
        // Without an image the grid still shows although it was switched off, while the cross
        // point shows only background.
        QCOMPARE(shown.pixelColor(33, 5), grid_color());
        QCOMPARE(shown.pixelColor(132, 140), frame_color());
        QCOMPARE(rgb(shown, 124, 126), theme_rgb("bg_primary"));
        panel.set_center(3, 3);
        // With no image, moving the centre leaves the colour at 0.
        QCOMPARE(panel.current_color(), 0);
    }

    void section_forwards_and_toggles_the_grid()
    {
        ZoomSection section;
        QPushButton *button = section.grid_button();
        QCOMPARE(button->text(), QStringLiteral("网格"));
        QVERIFY(button->isCheckable() && button->isChecked());
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(button->height(), 25);

        QSignalSpy toggled(&section, &ZoomSection::grid_toggled);
        QList<bool> seen_by_panel;
        // The lambda records the panel's grid state at the moment grid_toggled arrives, so the
        // expected false then true shows the panel already follows each click when the signal is
        // seen.
        connect(&section, &ZoomSection::grid_toggled, &section,
                [&] { seen_by_panel << section.zoom_panel()->grid_visible(); });
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(0).at(0).toBool(), false);
        QCOMPARE(toggled.at(1).at(0).toBool(), true);
        QCOMPARE(seen_by_panel, (QList<bool>{false, true}));

        section.set_image(coded_image(20, 20));
        // The passed colour 0x123456 does not reach the magnifier, which reads the colour from its
        // own image at (7, 8).
        section.update_position(7, 8, 0x123456);
        QCOMPARE(section.zoom_panel()->center(), QPoint(7, 8));
        QCOMPARE(section.zoom_panel()->current_color(), code_of(7, 8));
        section.set_center(1, 2);
        QCOMPARE(section.zoom_panel()->current_color(), code_of(1, 2));
    }
};

QTEST_MAIN(TestZoomSection)
#include "test_zoom_section.moc"
