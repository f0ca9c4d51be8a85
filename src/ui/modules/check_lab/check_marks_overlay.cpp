/*
 * Draws check marks over an image panel from a child widget that covers the whole panel and lets
 * mouse events through. show_on reuses the panel's one overlay, found by object name, or creates
 * it; it then replaces the marks and repaints. The event filter resizes the overlay to the panel's
 * rect on each panel resize. paintEvent maps every image coordinate through the panel's
 * map_from_image and paints in layers: crosses for other matches, then the found box, then rings
 * for points, then the caption, so each later layer covers the earlier ones.
 */
#include "ui/modules/check_lab/check_marks_overlay.h"

#include "ui/modules/color_picker/image_panel.h"
#include "ui/skin/skin_manager.h"

#include <QEvent>
#include <QPainter>

namespace {

// Marks must stand out on any screenshot: light and dark pens drawn over each other.
const QColor MATCHED(0, 230, 118);
const QColor MISSED(255, 23, 68);
const QColor OTHER(255, 214, 0);
const QColor FOUND(41, 182, 246);

// Strokes the same ellipse twice, first 4 wide in black and then 2 wide in colour. This leaves a
// one-pixel dark rim on each side of the colour line. The brush is cleared so the inside stays
// unfilled.
void ring(QPainter &p, const QPointF &centre, qreal radius, const QColor &color)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 4));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(color, 2));
    p.drawEllipse(centre, radius, radius);
}

} // namespace

CheckMarksOverlay::CheckMarksOverlay(ImagePanel *panel) : QWidget(panel), m_panel(panel)
{
    // find_on searches for this name, so changing it would let show_on stack a second overlay on
    // the same panel.
    setObjectName(QStringLiteral("CheckMarksOverlay"));
    // Clicks and drags fall through to the panel underneath, so picking is unaffected.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Sets the first size here; the event filter installed next keeps it matched on later resizes.
    setGeometry(panel->rect());
    panel->installEventFilter(this);
}

CheckMarksOverlay *CheckMarksOverlay::find_on(ImagePanel *panel)
{
    // Only direct children are searched, so an overlay nested deeper in the panel is not found.
    return panel ? panel->findChild<CheckMarksOverlay *>(QStringLiteral("CheckMarksOverlay"),
                                                         Qt::FindDirectChildrenOnly)
                 : nullptr;
}

CheckMarksOverlay *CheckMarksOverlay::show_on(ImagePanel *panel, const CheckMarks &marks)
{
    if (!panel)
        return nullptr;
    CheckMarksOverlay *overlay = find_on(panel);
    if (!overlay)
        overlay = new CheckMarksOverlay(panel);
    // The marks are replaced as a whole, not merged with the previous ones.
    overlay->m_marks = marks;
    overlay->show();
    // Raising keeps the overlay above panel children created after it.
    overlay->raise();
    overlay->update();
    return overlay;
}

bool CheckMarksOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Returns the base result, so the resize is not consumed and the panel still handles it.
    if (watched == m_panel && event->type() == QEvent::Resize)
        setGeometry(m_panel->rect());
    return QWidget::eventFilter(watched, event);
}

void CheckMarksOverlay::paintEvent(QPaintEvent *)
{
    // m_panel is a QPointer, so it reads as null once the panel is destroyed.
    if (!m_panel || !m_panel->has_image())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal scale = m_panel->get_scale();
    // Grows with zoom but never drops below 6 screen pixels: scale 2 gives 3, clamped to 6; scale
    // 10 gives 15.
    const qreal radius = std::max<qreal>(6.0, scale * 1.5);

    // Crosses are a fixed 10 screen pixels wide whatever the zoom.
    for (const QPoint &at : m_marks.other_matches) {
        const QPointF c = m_panel->map_from_image(at.x(), at.y());
        p.setPen(QPen(Qt::black, 4));
        p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
        p.setPen(QPen(OTHER, 2));
        p.drawLine(c + QPointF(-5, 0), c + QPointF(5, 0));
        p.drawLine(c + QPointF(0, -5), c + QPointF(0, 5));
    }
    if (m_marks.found) {
        const QRect r = *m_marks.found;
        // Corners of the covered pixels: half a pixel out from the first and last centres.
        const QPointF a = m_panel->map_from_image(r.left(), r.top());
        // QRect::right() is left + width - 1, so b is the last covered pixel. For a 4-pixel-wide
        // rect at scale 8, the centres are 24 apart and adding half a pixel on each side gives a
        // 32-wide box.
        const QPointF b = m_panel->map_from_image(r.right(), r.bottom());
        const qreal half = scale / 2;
        // Taking min and max keeps the box well formed when a turned view maps the last pixel left
        // of or above the first.
        QRectF box(QPointF(std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half),
                   QPointF(std::max(a.x(), b.x()) + half, std::max(a.y(), b.y()) + half));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 4));
        p.drawRect(box);
        p.setPen(QPen(FOUND, 2));
        p.drawRect(box);
    }
    for (const CheckMarks::Point &point : m_marks.points)
        ring(p, m_panel->map_from_image(point.at.x(), point.at.y()), radius,
             point.matched ? MATCHED : MISSED);

    // The caption box sits at a fixed (8, 8) in the widget's top-left corner. Its size is the
    // text's bounds padded by 6 horizontally and 3 vertically.
    if (!m_marks.caption.isEmpty()) {
        QFont font = p.font();
        font.setBold(true);
        p.setFont(font);
        const QRect text = p.fontMetrics().boundingRect(m_marks.caption).adjusted(-6, -3, 6, 3);
        const QRect box(QPoint(8, 8), text.size());
        // Theme colours are looked up on every paint, so a skin change shows on the next repaint.
        p.setPen(QColor(get_color(QStringLiteral("border"))));
        p.setBrush(QColor(get_color(QStringLiteral("bg_secondary"))));
        p.drawRoundedRect(box, 4, 4);
        p.setPen(QColor(get_color(QStringLiteral("fg_primary"))));
        p.drawText(box, Qt::AlignCenter, m_marks.caption);
    }
}
