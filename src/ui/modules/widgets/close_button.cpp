/*
 * A 16 by 16 painted close cross whose four colours are strings turned into QColor at each paint.
 * Hovering switches to the hover colours and adds a rounded background, and a left-button press
 * emits clicked at once.
 */
#include "ui/modules/widgets/close_button.h"

#include "ui/skin/skin_manager.h"

#include <QMouseEvent>
#include <QPainter>

CloseButton::CloseButton(QWidget *parent)
    : ThemedWidget(parent), m_color(get_color(QStringLiteral("tab_close_fg"))),
      m_hover_color(get_color(QStringLiteral("tab_close_hover_fg"))),
      m_bg_color(QStringLiteral("transparent")),
      m_hover_bg_color(get_color(QStringLiteral("tab_close_hover_bg")))
{
    setFixedSize(16, 16);
    setAttribute(Qt::WA_Hover);
}

void CloseButton::set_colors(const QString &color, const QString &hover_color,
                             const QString &bg_color, const QString &hover_bg_color)
{
    m_color = color;
    m_hover_color = hover_color;
    m_bg_color = bg_color;
    m_hover_bg_color = hover_bg_color;
    update();
}

void CloseButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(m_hover_bg_color));
        p.drawRoundedRect(rect(), 4, 4);
    }
    // The cross is 2 pixels thick with round caps, in the hover colour while the pointer is over
    // it.
    QPen pen(QColor(m_hovered ? m_hover_color : m_color), 2);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const int w = width();
    const int h = height();
    // The cross is inset 5 pixels from each edge, so on the 16-pixel button each stroke runs from
    // 5 to 11.
    p.drawLine(QPointF(5, 5), QPointF(w - 5, h - 5));
    p.drawLine(QPointF(w - 5, 5), QPointF(5, h - 5));
}

void CloseButton::mousePressEvent(QMouseEvent *event)
{
    // Clicked fires on the press, not the release; any other button goes on to the base class.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT clicked();
        return;
    }
    ThemedWidget::mousePressEvent(event);
}

void CloseButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    ThemedWidget::enterEvent(event);
}

void CloseButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    ThemedWidget::leaveEvent(event);
}
