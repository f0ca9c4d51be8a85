#include "ui/modules/color_picker/image_panel.h"

#include "core/view/view_transform.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QColor GRID_COLOR(128, 128, 128, 80);
const QColor AS_COLOR(0, 255, 0, 180);
const QColor XC_COLOR(0, 128, 255, 180);
const QColor CURSOR_COLOR(255, 0, 0, 200);

// Screen pixels the cursor cross reaches each way from the pixel centre.
constexpr double CROSS_REACH = 10.0;
// Image pixels a marker's cross reaches each way.
constexpr double MARKER_REACH = 8.0;
// Room round the painted area for marker crosses and labels that start outside it.
constexpr int MARKER_MARGIN = 24;

QPen cosmetic_pen(const QColor &color, qreal width)
{
    QPen pen(color);
    pen.setCosmetic(true);
    pen.setWidthF(width);
    return pen;
}

bool corners_drawable(const std::optional<PosColor> &a, const std::optional<PosColor> &b)
{
    if (!a || !b || a->is_undefined() || b->is_undefined()) {
        return false;
    }
    return !(a->x == 0 && a->y == 0 && b->x == 0 && b->y == 0);
}

} // namespace

qreal ImagePanel::line_width(int image_pixels) const
{
    const double scale = m_state.scale;
    const double in_image = std::max(1.0, std::floor(image_pixels / scale));
    return std::min<double>(in_image * scale, image_pixels);
}

QRect ImagePanel::cross_area(const QPoint &pixel) const
{
    const QPointF centre = map_from_image(pixel.x(), pixel.y());
    const double reach = CROSS_REACH + 3.0;
    return QRectF(centre - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)).toAlignedRect();
}

void ImagePanel::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, m_bg_primary);
    if (!has_image()) {
        painter.setPen(m_fg_secondary);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("拖放图片或点击打开"));
        return;
    }

    const ViewTransform view = view_transform();
    // Only the source pixels that reach the dirty area are drawn, read in place from the image:
    // the cost follows the screen, not the image size.
    const QRect visible = view.image_rect_for(QRectF(dirty), 2);
    const qreal dpr = devicePixelRatioF();
    const double device_scale = m_state.scale * dpr;
    const bool uneven =
        m_state.scale >= 1.0 && std::abs(device_scale - std::round(device_scale)) > 1e-9;
    if (!visible.isEmpty() && uneven) {
        paint_resampled(painter, view, dirty, dpr);
    }
    painter.setTransform(view.transform());
    if (!visible.isEmpty() && !uneven) {
        const qsizetype line = m_image.bytesPerLine();
        const uchar *bits = m_image.constBits() + visible.y() * line + visible.x() * qsizetype(4);
        const QImage part(bits, visible.width(), visible.height(), line, m_image.format());
        // Sharp pixels when zoomed in, so every image pixel stays a clean square.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_state.scale < 1.0);
        painter.drawImage(QPointF(visible.topLeft()), part);
    }
    if (m_grid_visible) {
        paint_grid(painter, visible);
    }
    paint_rect(painter, m_as, AS_COLOR);
    paint_rect(painter, m_xc, XC_COLOR);
    paint_markers(painter, visible);
    if (m_cross_shown) {
        paint_cursor(painter);
    }
}

void ImagePanel::paint_resampled(QPainter &painter, const ViewTransform &view, const QRect &dirty,
                                 qreal dpr) const
{
    // At zooms that are not a whole number of device pixels, image pixel edges fall inside
    // device pixels, and the raster engine's rounding there need not match the pointer
    // mapping. Each device pixel of the dirty area therefore takes the pixel the mapping names
    // for it, so what is shown under the pointer is always what is reported.
    const QRect device =
        QRectF(QPointF(dirty.topLeft()) * dpr, QSizeF(dirty.size()) * dpr).toAlignedRect();
    QImage out(device.size(), QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) {
        return;
    }
    out.fill(Qt::transparent);
    // Under quarter turns each image coordinate depends on one widget coordinate only, so the
    // mapping of every column and every row, taken once, gives each device pixel's pixel
    // exactly as the mapping of that device pixel itself would.
    std::vector<QPoint> by_column(static_cast<std::size_t>(device.width()));
    std::vector<QPoint> by_row(static_cast<std::size_t>(device.height()));
    const double any_y = (device.top() + 0.5) / dpr;
    const double any_x = (device.left() + 0.5) / dpr;
    for (int i = 0; i < device.width(); ++i) {
        by_column[i] = view.widget_to_image(QPointF((device.left() + i + 0.5) / dpr, any_y));
    }
    for (int j = 0; j < device.height(); ++j) {
        by_row[j] = view.widget_to_image(QPointF(any_x, (device.top() + j + 0.5) / dpr));
    }
    const bool turned = m_state.rotation == 90 || m_state.rotation == 270;
    const bool opaque = m_image.format() == QImage::Format_RGB32;
    const int iw = m_image.width();
    const int ih = m_image.height();
    const uchar *bits = m_image.constBits();
    const qsizetype stride = m_image.bytesPerLine();
    for (int j = 0; j < device.height(); ++j) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(j));
        for (int i = 0; i < device.width(); ++i) {
            const int x = turned ? by_row[j].x() : by_column[i].x();
            const int y = turned ? by_column[i].y() : by_row[j].y();
            if (x < 0 || y < 0 || x >= iw || y >= ih) {
                continue;
            }
            const QRgb px = reinterpret_cast<const QRgb *>(bits + y * stride)[x];
            line[i] = opaque ? (px | 0xFF000000u) : qPremultiply(px);
        }
    }
    out.setDevicePixelRatio(dpr);
    painter.save();
    painter.resetTransform();
    painter.drawImage(QPointF(device.topLeft()) / dpr, out);
    painter.restore();
}

void ImagePanel::paint_grid(QPainter &painter, const QRect &visible) const
{
    if (visible.isEmpty()) {
        return;
    }
    painter.setPen(cosmetic_pen(GRID_COLOR, line_width(1)));
    const int g = m_grid_size;
    const double top = visible.top();
    const double bottom = visible.bottom() + 1;
    const double left = visible.left();
    const double right = visible.right() + 1;
    for (int x = (visible.left() + g - 1) / g * g; x <= visible.right() + 1; x += g) {
        painter.drawLine(QLineF(x, top, x, bottom));
    }
    for (int y = (visible.top() + g - 1) / g * g; y <= visible.bottom() + 1; y += g) {
        painter.drawLine(QLineF(left, y, right, y));
    }
}

void ImagePanel::paint_rect(QPainter &painter, const Corners &corners, const QColor &color) const
{
    if (!corners.shown || !corners_drawable(corners.first, corners.second)) {
        return;
    }
    const PosColor &a = *corners.first;
    const PosColor &b = *corners.second;
    painter.setPen(cosmetic_pen(color, line_width(2)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)));
}

void ImagePanel::paint_markers(QPainter &painter, const QRect &visible) const
{
    if (m_markers.isEmpty() || visible.isEmpty()) {
        return;
    }
    const QRect reach =
        visible.adjusted(-MARKER_MARGIN, -MARKER_MARGIN, MARKER_MARGIN, MARKER_MARGIN);
    QFont font = painter.font();
    font.setPointSize(9);
    font.setBold(true);
    painter.setFont(font);
    const QPen black_wide = cosmetic_pen(Qt::black, 4);
    const QPen white_thin = cosmetic_pen(Qt::white, 2);
    for (qsizetype i = 0; i < m_markers.size(); ++i) {
        const PosColor &m = m_markers.at(i);
        if (m.is_undefined() || !reach.contains(m.x, m.y)) {
            continue;
        }
        const QPointF c(m.x + 0.5, m.y + 0.5);
        const QLineF across(c.x() - MARKER_REACH, c.y(), c.x() + MARKER_REACH, c.y());
        const QLineF down(c.x(), c.y() - MARKER_REACH, c.x(), c.y() + MARKER_REACH);
        for (const QPen &pen : {black_wide, white_thin}) {
            painter.setPen(pen);
            painter.drawLine(across);
            painter.drawLine(down);
        }
        const QString label = QString::number(i);
        const QPointF base(c.x() + 3, c.y() + 12);
        painter.setPen(Qt::black);
        for (const QPointF &d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
            painter.drawText(base + d, label);
        }
        painter.setPen(Qt::white);
        painter.drawText(base, label);
    }
}

void ImagePanel::paint_cursor(QPainter &painter) const
{
    // Through the pixel's centre, so the cross names exactly one pixel at every zoom.
    const QPointF c(m_cursor.x() + 0.5, m_cursor.y() + 0.5);
    const double reach = CROSS_REACH / m_state.scale;
    painter.setPen(cosmetic_pen(CURSOR_COLOR, line_width(1)));
    painter.drawLine(QLineF(c.x() - reach, c.y(), c.x() + reach, c.y()));
    painter.drawLine(QLineF(c.x(), c.y() - reach, c.x(), c.y() + reach));
}
