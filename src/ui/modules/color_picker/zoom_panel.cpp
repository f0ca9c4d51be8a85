/*
 * Keeps the source image in a 32-bit format and copies the 23 x 23 pixels round the centre into a
 * small cell image, which paintEvent scales up to the panel in one draw. set_image, set_center and
 * theme changes each rebuild the cells and ask for a repaint. Pixels off the image take the
 * theme's edge colour. The centre pixel's colour sets the cross colour.
 */
#include "ui/modules/color_picker/zoom_panel.h"

#include "ui/modules/color_picker/image_panel_pixels.h"
#include "ui/skin/skin_manager.h"

#include <QPainter>

ZoomPanel::ZoomPanel(QWidget *parent) : ThemedWidget(parent)
{
    // 11 x 23 = 253 pixels square, so each image pixel fills exactly one 11 x 11 cell.
    setFixedSize(SIDE_LEN, SIDE_LEN);
    // Reads the theme colours now, because rebuild_cells and paintEvent use m_edge and the other
    // colours.
    on_theme_changed();
}

void ZoomPanel::set_image(const QImage &image)
{
    m_image = image_panel_pixels::to_readable(image);
    rebuild_cells();
    update();
}

void ZoomPanel::set_center(int x, int y)
{
    m_center = QPoint(x, y);
    if (image_panel_pixels::on_image(m_image, x, y)) {
        m_color = image_panel_pixels::rgb_at(m_image, x, y);
    }
    rebuild_cells();
    update();
}

void ZoomPanel::set_grid_visible(bool visible)
{
    m_grid_visible = visible;
    update();
}

QColor ZoomPanel::cross_color() const
{
    // Rec. 601 luma weights: pure yellow 0xFFFF00 gives about 226, which is over 128, so the cross
    // is black.
    const double luma = 0.299 * ((m_color >> 16) & 0xFF) + 0.587 * ((m_color >> 8) & 0xFF) +
                        0.114 * (m_color & 0xFF);
    return luma > 128.0 ? QColor(Qt::black) : QColor(Qt::white);
}

void ZoomPanel::rebuild_cells()
{
    if (m_image.isNull()) {
        m_cells = QImage();
        return;
    }
    // The cell image is allocated once and overwritten in place; its size never changes.
    if (m_cells.isNull()) {
        m_cells = QImage(PIXEL_COUNT, PIXEL_COUNT, QImage::Format_RGB32);
    }
    const QRgb edge = m_edge.rgb();
    for (int dy = 0; dy < PIXEL_COUNT; ++dy) {
        // With the centre at 0, 0 the rows run from -11 to 11, so the first 11 rows and columns
        // take the edge colour.
        const int y = m_center.y() - ZIHSPIX + dy;
        auto *out = reinterpret_cast<QRgb *>(m_cells.scanLine(dy));
        const bool row_on = y >= 0 && y < m_image.height();
        const auto *in =
            row_on ? reinterpret_cast<const QRgb *>(m_image.constScanLine(y)) : nullptr;
        for (int dx = 0; dx < PIXEL_COUNT; ++dx) {
            const int x = m_center.x() - ZIHSPIX + dx;
            // Alpha is forced to opaque, so a transparent source pixel still shows its colour
            // channels.
            out[dx] = (in && x >= 0 && x < m_image.width()) ? (in[x] | 0xFF000000u) : edge;
        }
    }
}

void ZoomPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool has_image = !m_cells.isNull();
    if (has_image) {
        // One small scaled draw paints every cell.
        painter.drawImage(QRect(0, 0, SIDE_LEN, SIDE_LEN), m_cells);
    } else {
        painter.fillRect(rect(), m_bg_primary);
    }
    // Without an image the grid is always drawn over the plain background.
    if (m_grid_visible || !has_image) {
        painter.setPen(QPen(m_grid_color, 1));
        for (int i = 1; i <= PIXEL_COUNT; ++i) {
            const int p = CELL_SIZE * i;
            painter.drawLine(0, p, SIDE_LEN, p);
            painter.drawLine(p, 0, p, SIDE_LEN);
        }
    }
    if (has_image) {
        painter.setPen(QPen(cross_color(), 1));
        // The cross runs from 123 to 130 through 126, inside the centre cell, which spans 121 to
        // 132.
        painter.drawLine(CROSS_START, HALF_SIDE_LEN, CROSS_END, HALF_SIDE_LEN);
        painter.drawLine(HALF_SIDE_LEN, CROSS_START, HALF_SIDE_LEN, CROSS_END);
    }
    painter.setPen(QPen(m_frame_color, 1));
    // Lines at 121 and 132 bound the centre cell, and each runs from 110 to 143, one cell beyond
    // it each way.
    const int near = CELL_SIZE * ZIHSPIX;
    const int far = CELL_SIZE * ZIHSPIX_P1;
    const int from = CELL_SIZE * ZIHSPIX_M1;
    const int to = CELL_SIZE * ZIHSPIX_P2;
    painter.drawLine(near, from, near, to);
    painter.drawLine(far, from, far, to);
    painter.drawLine(from, near, to, near);
    painter.drawLine(from, far, to, far);
}

void ZoomPanel::on_theme_changed()
{
    const bool dark = ::is_dark_mode();
    m_edge = ::get_qcolor(QStringLiteral("zoom_edge"));
    m_bg_primary = ::get_qcolor(QStringLiteral("bg_primary"));
    m_grid_color = dark ? QColor(45, 48, 52) : QColor(192, 192, 192);
    m_frame_color = dark ? QColor(192, 192, 192) : QColor(75, 78, 82);
    // The cells are rebuilt because off-image cells still hold the old edge colour.
    rebuild_cells();
    update();
}
