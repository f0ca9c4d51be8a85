#pragma once

#include "core/view/image_state.h"

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QTransform>

// Maps between widget and image coordinates for one view state. Image point (x, y) is drawn at
// C + Rot(scale * (x - iw/2), scale * (y - ih/2)), where C is the widget centre moved by the
// pan offsets and Rot turns clockwise by the rotation; the mapping back is its exact inverse.
// C is nudged by less than half a device pixel so that the image's pixel grid starts on a
// device pixel boundary: at whole-number zooms every device pixel then shows exactly one image
// pixel, and no device pixel straddles two. A ratio of 0 leaves C exactly where the state says.
class ViewTransform
{
public:
    ViewTransform(const ImageState &state, const QSizeF &widget, const QSize &image,
                  qreal device_pixel_ratio = 1.0);

    QPointF centre() const { return m_centre; }

    QPointF image_to_widget(const QPointF &image_point) const;
    QPointF widget_to_image_f(const QPointF &widget_point) const;
    // The image pixel holding the widget point. Rounds toward minus infinity, so points just
    // left of or above the image give -1 and never count as column or row 0.
    QPoint widget_to_image(const QPointF &widget_point) const;

    // The image pixel shown under the device pixel that holds `widget_point`. The raster engine
    // samples each device pixel at its centre, so mapping that centre picks exactly the pixel
    // the user sees there, at any device pixel ratio.
    QPoint pixel_under(const QPointF &widget_point, qreal device_pixel_ratio) const;

    // Image coordinates to widget coordinates, for a painter.
    QTransform transform() const;

    // The part of the image that reaches the widget, widened by `margin` pixels for filtering,
    // clipped to the image; empty when nothing is visible.
    QRect visible_image_rect(int margin = 1) const;
    // The same for any part of the widget, such as a repaint's dirty rectangle.
    QRect image_rect_for(const QRectF &widget_rect, int margin = 1) const;

    static bool contains(const QSize &image, const QPoint &pixel);

    // Offsets that put image point (x, y) at the widget centre under the state's scale and
    // rotation.
    static QPointF centring_offsets(const ImageState &state, const QSize &image, double x,
                                    double y);

private:
    // Clockwise quarter turn of a screen vector, and its inverse.
    QPointF turn(const QPointF &v) const;
    QPointF unturn(const QPointF &v) const;

    ImageState m_state;
    QSizeF m_widget;
    QSize m_image;
    QPointF m_centre;
};
