/*
 * Maps between widget and image coordinates for one fixed view state. The constructor cleans up
 * the rotation and scale and fixes the snapped centre once. image_to_widget and widget_to_image_f
 * then apply and undo the same scale, turn and offset steps, and transform() builds that mapping
 * as a QTransform for painting. The rectangle queries map widget corners back through
 * widget_to_image_f, and centring_offsets solves for pan offsets using a throwaway instance.
 */
#include "core/view/view_transform.h"

#include "core/view/zoom_levels.h"

#include <algorithm>
#include <cmath>

ViewTransform::ViewTransform(const ImageState &state, const QSizeF &widget, const QSize &image,
                             qreal dpr)
    : m_state(state), m_widget(widget), m_image(image),
      m_centre(widget.width() / 2.0 + state.offset_x, widget.height() / 2.0 + state.offset_y)
{
    m_state.rotation = zoom_levels::normalized_rotation(state.rotation);
    // !(scale > 0) also catches NaN, so zero, negative and NaN scales all become 1.0, and the
    // divisions below never divide by zero.
    if (!(m_state.scale > 0.0)) {
        m_state.scale = 1.0;
    }
    // Snaps the image's top-left corner to the device grid: at dpr 2, an origin x of 10.3 becomes
    // round(20.6) / 2 = 10.5, moving the centre by 0.2. A non-positive or NaN ratio, or a
    // non-finite centre, skips this step.
    if (dpr > 0.0 && std::isfinite(m_centre.x()) && std::isfinite(m_centre.y())) {
        const QPointF origin = image_to_widget(QPointF(0.0, 0.0));
        const QPointF snapped(std::round(origin.x() * dpr) / dpr,
                              std::round(origin.y() * dpr) / dpr);
        m_centre += snapped - origin;
    }
}

// With y pointing down, 90 sends (1, 0) to (0, 1), which is a clockwise turn on screen; unturn
// undoes each case.
QPointF ViewTransform::turn(const QPointF &v) const
{
    switch (m_state.rotation) {
    case 90:
        return {-v.y(), v.x()};
    case 180:
        return {-v.x(), -v.y()};
    case 270:
        return {v.y(), -v.x()};
    default:
        return v;
    }
}

QPointF ViewTransform::unturn(const QPointF &v) const
{
    switch (m_state.rotation) {
    case 90:
        return {v.y(), -v.x()};
    case 180:
        return {-v.x(), -v.y()};
    case 270:
        return {-v.y(), v.x()};
    default:
        return v;
    }
}

QPointF ViewTransform::image_to_widget(const QPointF &p) const
{
    const double s = m_state.scale;
    // For a 100x50 image at scale 2, rotation 0 and centre (200, 150), point (0, 0) gives v =
    // (-100, -50) and lands at (100, 100).
    const QPointF v(s * (p.x() - m_image.width() / 2.0), s * (p.y() - m_image.height() / 2.0));
    return m_centre + turn(v);
}

QPointF ViewTransform::widget_to_image_f(const QPointF &w) const
{
    const double s = m_state.scale;
    const QPointF d((w.x() - m_centre.x()) / s, (w.y() - m_centre.y()) / s);
    const QPointF v = unturn(d);
    return {v.x() + m_image.width() / 2.0, v.y() + m_image.height() / 2.0};
}

QPoint ViewTransform::widget_to_image(const QPointF &w) const
{
    const QPointF p = widget_to_image_f(w);
    return {static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y()))};
}

QPoint ViewTransform::pixel_under(const QPointF &w, qreal dpr) const
{
    if (!(dpr > 0.0)) {
        dpr = 1.0;
    }
    // At dpr 2, x = 10.3 lies in device pixel 20, whose centre 20.5 maps back to 10.25.
    const QPointF device_centre((std::floor(w.x() * dpr) + 0.5) / dpr,
                                (std::floor(w.y() * dpr) + 0.5) / dpr);
    return widget_to_image(device_centre);
}

QTransform ViewTransform::transform() const
{
    // QTransform applies the last-added step to points first: it moves the image centre to the
    // origin, scales, turns clockwise, then moves to m_centre, which matches image_to_widget
    // including the snap.
    QTransform t;
    t.translate(m_centre.x(), m_centre.y());
    t.rotate(m_state.rotation);
    t.scale(m_state.scale, m_state.scale);
    t.translate(-m_image.width() / 2.0, -m_image.height() / 2.0);
    return t;
}

QRect ViewTransform::visible_image_rect(int margin) const
{
    return image_rect_for(QRectF(QPointF(0.0, 0.0), m_widget), margin);
}

QRect ViewTransform::image_rect_for(const QRectF &area, int margin) const
{
    if (m_image.isEmpty() || area.isEmpty()) {
        return {};
    }
    // All four corners are mapped because a quarter turn changes which widget corner lands nearest
    // which image corner.
    const QPointF corners[] = {
        widget_to_image_f(area.topLeft()), widget_to_image_f(area.topRight()),
        widget_to_image_f(area.bottomLeft()), widget_to_image_f(area.bottomRight())};
    double left = corners[0].x();
    double right = left;
    double top = corners[0].y();
    double bottom = top;
    for (const QPointF &c : corners) {
        left = std::min(left, c.x());
        right = std::max(right, c.x());
        top = std::min(top, c.y());
        bottom = std::max(bottom, c.y());
    }
    const QRect image_rect(QPoint(0, 0), m_image);
    // Far-off pans can put the corners beyond int range; clip in floating point first.
    left = std::max(left, -1.0 * margin);
    top = std::max(top, -1.0 * margin);
    right = std::min(right, static_cast<double>(m_image.width() + margin));
    bottom = std::min(bottom, static_cast<double>(m_image.height() + margin));
    if (left >= right || top >= bottom) {
        return {};
    }
    // QRect's bottom-right is inclusive, hence the - 1: left 2.3, right 7.6 and margin 1 give
    // columns 1 to 8.
    const QRect seen(QPoint(static_cast<int>(std::floor(left)) - margin,
                            static_cast<int>(std::floor(top)) - margin),
                     QPoint(static_cast<int>(std::ceil(right)) + margin - 1,
                            static_cast<int>(std::ceil(bottom)) + margin - 1));
    return seen.intersected(image_rect);
}

bool ViewTransform::contains(const QSize &image, const QPoint &pixel)
{
    return pixel.x() >= 0 && pixel.y() >= 0 && pixel.x() < image.width() &&
           pixel.y() < image.height();
}

QPointF ViewTransform::centring_offsets(const ImageState &state, const QSize &image, double x,
                                        double y)
{
    ImageState centred = state;
    centred.offset_x = 0.0;
    centred.offset_y = 0.0;
    // With zero offsets and an empty widget the centre sits at the origin, so the drawn position
    // of (x, y) is exactly Rot(scale * (x - iw/2), ...), which the offsets must cancel.
    const ViewTransform t(centred, QSizeF(0.0, 0.0), image, 0.0);
    const QPointF drawn = t.image_to_widget({x, y});
    // For a 100x50 image at scale 2 and rotation 0, point (60, 25) is drawn at (20, 0), so the
    // offsets are (-20, 0).
    return {-drawn.x(), -drawn.y()};
}
