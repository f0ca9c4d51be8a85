/*
 * Paints a rectangle in its token's colour and fetches that colour again whenever the theme
 * changes.
 */
#include "ui/base/filled_widget.h"

#include "ui/skin/skin_manager.h"

#include <QPainter>

FilledWidget::FilledWidget(const QString &color_token, QWidget *parent)
    : ThemedWidget(parent), m_token(color_token), m_background(get_qcolor(color_token))
{
}

void FilledWidget::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), m_background);
}

void FilledWidget::on_theme_changed()
{
    m_background = get_qcolor(m_token);
    update();
}
