#pragma once

#include "core/image_ops/rgb_tolerance.h"

#include <QImage>

#include <optional>
#include <utility>

namespace image_ops {

// Packed 0xRRGGBB of the pixel (alpha masked off); 0 outside the image.
int get_pixel_color(const QImage &image, int x, int y);

// The first pixel within tolerance of the colour, scanning rows top to bottom and each row left to
// right inside [left, right) x [top, bottom); a negative right or bottom means the image edge.
// Negative left or top start at the image edge.
std::optional<std::pair<int, int>> find_color(const QImage &image, int color, int left = 0,
                                              int top = 0, int right = -1, int bottom = -1,
                                              const RgbTolerance &tolerance = {});

} // namespace image_ops
