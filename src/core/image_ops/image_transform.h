#pragma once

#include <QImage>

namespace image_ops {

// New size (floor(w * scale), floor(h * scale)), Lanczos (a = 3) resampling. A side that truncates
// to 0, a non-positive or non-finite scale, a null input or an unreasonably large result gives a
// null image. Images with alpha come back as ARGB32, others as RGB32.
QImage scale_image(const QImage &image, double scale);

// Corners in either order, right and bottom exclusive, clipped to the image. A rectangle with no
// pixels left after clipping gives a null image.
QImage get_rect_region(const QImage &image, int left, int top, int right, int bottom);

// Counter-clockwise degrees. Multiples of 90 are exact transposes; other angles rotate about the
// centre with nearest-neighbour sampling into a canvas that holds the whole result, the uncovered
// area black (transparent when the image has alpha).
QImage rotate_image(const QImage &image, double angle);

// Left to right when horizontal, else top to bottom.
QImage flip_image(const QImage &image, bool horizontal = true);

} // namespace image_ops
