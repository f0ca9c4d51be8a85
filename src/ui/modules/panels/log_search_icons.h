#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// The find bar's 16 × 16 icons, drawn with a 2-pixel pen in one colour.
namespace log_search_icons {

QIcon chevron_up(const QColor &color);
QIcon chevron_down(const QColor &color);
QIcon close_cross(const QColor &color);
// The toggles' bold texts: "Aa", "ab" over a line, ".*". The icon shows `on_color` while the
// toggle is checked.
QIcon case_toggle(const QColor &color, const QColor &on_color);
QIcon word_toggle(const QColor &color, const QColor &on_color);
QIcon regex_toggle(const QColor &color, const QColor &on_color);

} // namespace log_search_icons
