#pragma once

#include <QColor>

// Readability of text on a background, as the web's accessibility guidelines measure it.
namespace contrast {

// Relative luminance of an opaque colour, 0 (black) to 1 (white).
double luminance(const QColor &colour);
// From 1 (the same) to 21 (black on white); the order of the two does not matter.
double ratio(const QColor &a, const QColor &b);

// The least step darker (for light text) or lighter (for dark text) of `background` on which
// `text` reaches `minimum`; `background` itself when it already does.
QColor readable_background(const QColor &background, const QColor &text, double minimum = 4.5);

} // namespace contrast
