/*
 * Supplies a Fusion-based style whose toolbar extension icons are drawn as vector chevrons instead
 * of loaded pictures. AppStyle answers the two extension-button icons with a ChevronIconEngine and
 * passes every other standard icon to Fusion. The engine paints on demand at whatever size Qt asks
 * for, in the palette's window-text colour.
 */
#include "ui/skin/app_style.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyleFactory>

namespace {

// Two chevrons pointing right (or down), drawn in the text colour at any size.
class ChevronIconEngine : public QIconEngine
{
public:
    explicit ChevronIconEngine(Qt::Orientation orientation) : m_orientation(orientation) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // A default-constructed QPalette is a copy of the application palette, so the chevrons
        // follow whatever palette is current at paint time.
        const QPalette palette;
        const QColor colour = palette.color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        // Draws in the largest centred square; the half-pixel shift puts the lines on pixel
        // centres for crisper antialiasing.
        const qreal side = qMin(rect.width(), rect.height());
        const QRectF box(rect.center().x() - side / 2 + 0.5, rect.center().y() - side / 2 + 0.5,
                         side, side);
        QPainterPath path;
        for (int i = 0; i < 2; ++i) {
            // The chevrons start at 20% and 50% of the side, each 20% deep and spanning 30% to 70%
            // across. For example, a side of 20 puts the tips at 8 and 14 from the box's edge.
            const qreal offset = (0.2 + 0.3 * i) * side;
            if (m_orientation == Qt::Horizontal) {
                path.moveTo(box.left() + offset, box.top() + 0.3 * side);
                path.lineTo(box.left() + offset + 0.2 * side, box.center().y());
                path.lineTo(box.left() + offset, box.bottom() - 0.3 * side);
            } else {
                path.moveTo(box.left() + 0.3 * side, box.top() + offset);
                path.lineTo(box.center().x(), box.top() + offset + 0.2 * side);
                path.lineTo(box.right() - 0.3 * side, box.top() + offset);
            }
        }
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(
            QPen(colour, qMax<qreal>(1.0, side / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Raster requests are painted through paint onto a transparent pixmap, so they match the
        // vector drawing.
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }

    // The orientation is the engine's only state, so a clone needs nothing else.
    QIconEngine *clone() const override { return new ChevronIconEngine(m_orientation); }

private:
    Qt::Orientation m_orientation;
};

} // namespace

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                             const QWidget *widget) const
{
    switch (icon) {
    case SP_ToolBarHorizontalExtensionButton:
        // QIcon takes ownership of the engine passed to it.
        return QIcon(new ChevronIconEngine(Qt::Horizontal));
    case SP_ToolBarVerticalExtensionButton:
        return QIcon(new ChevronIconEngine(Qt::Vertical));
    default:
        return QProxyStyle::standardIcon(icon, option, widget);
    }
}
