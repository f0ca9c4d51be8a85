/*
 * Draws the find bar's icons at run time instead of loading files. draw() makes a transparent
 * pixmap of 16 logical pixels at the screen's pixel ratio, sets up an antialiased painter with a
 * 2-pixel round pen in the given colour, and hands the painter to a callback. lines() uses it for
 * the stroked chevrons and cross, and text_picture() for bold text. toggle() pairs two text
 * pictures as the Off and On states of one icon, so a checkable button changes colour when
 * checked.
 */
#include "ui/modules/panels/log_search_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

#include <functional>

namespace {

constexpr int SIZE = 16;

QPixmap draw(const QColor &color, const std::function<void(QPainter &)> &paint)
{
    // Before the application object exists the ratio falls back to 1; at ratio 2 the pixmap is 32
    // × 32 device pixels but is still drawn in 16 × 16 coordinates.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(int(SIZE * ratio), int(SIZE * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    paint(painter);
    return pixmap;
}

QIcon lines(const QColor &color, const QList<QLineF> &segments)
{
    return QIcon(draw(color, [&](QPainter &p) { p.drawLines(segments); }));
}

QPixmap text_picture(const QColor &color, const QString &text, int pixel_size, int raise,
                     bool underline)
{
    return draw(color, [&](QPainter &p) {
        QFont font = p.font();
        font.setPixelSize(pixel_size);
        font.setBold(true);
        p.setFont(font);
        // A negative top lifts the text by `raise` pixels; the word toggle passes 1 so its text
        // clears the underline at y 13.
        p.drawText(QRect(0, -raise, SIZE, SIZE), Qt::AlignCenter, text);
        if (underline) {
            // The underline uses a thinner 1-pixel pen than the 2-pixel one draw() sets up.
            p.setPen(QPen(color, 1));
            p.drawLine(QPointF(2, 13), QPointF(14, 13));
        }
    });
}

QIcon toggle(const QColor &color, const QColor &on_color, const QString &text, int pixel_size,
             int raise = 0, bool underline = false)
{
    // Both pictures go in Normal mode; QIcon picks Off or On from the button's checked state.
    QIcon icon;
    icon.addPixmap(text_picture(color, text, pixel_size, raise, underline), QIcon::Normal,
                   QIcon::Off);
    icon.addPixmap(text_picture(on_color, text, pixel_size, raise, underline), QIcon::Normal,
                   QIcon::On);
    return icon;
}

} // namespace

namespace log_search_icons {

QIcon chevron_up(const QColor &color)
{
    return lines(color, {QLineF(4, 10, 8, 5), QLineF(8, 5, 12, 10)});
}

QIcon chevron_down(const QColor &color)
{
    return lines(color, {QLineF(4, 6, 8, 11), QLineF(8, 11, 12, 6)});
}

QIcon close_cross(const QColor &color)
{
    return lines(color, {QLineF(4, 4, 12, 12), QLineF(12, 4, 4, 12)});
}

QIcon case_toggle(const QColor &color, const QColor &on_color)
{
    return toggle(color, on_color, QStringLiteral("Aa"), 10);
}

QIcon word_toggle(const QColor &color, const QColor &on_color)
{
    return toggle(color, on_color, QStringLiteral("ab"), 10, 1, true);
}

QIcon regex_toggle(const QColor &color, const QColor &on_color)
{
    return toggle(color, on_color, QStringLiteral(".*"), 11);
}

} // namespace log_search_icons
