#pragma once

#include "core/image_ops/color_similarity.h"
#include "core/image_ops/rgb_tolerance.h"

#include <QImage>

namespace image_ops {

// Black-and-white results are Format_Grayscale8 images holding only 0 and 255, of the input's
// size. A null input gives a null image.

// Grey (BT.601 luma, rounded) above the threshold becomes 255; with use_otsu the threshold comes
// from the image's own histogram.
QImage threshold_image(const QImage &image, int threshold = 128, bool use_otsu = false);

// The Otsu threshold of a 256-bin grey histogram over `total` pixels; ties keep the lowest level.
int otsu_threshold(const qint64 histogram[256], qint64 total);

// 255 where every channel lies within its tolerance of the target (inverted on request).
QImage binarize_image_by_color(const QImage &image, int target_color,
                               const RgbTolerance &tolerance = {}, bool invert = false);

// 255 where compare_color(pixel, target) >= similarity; inverted gives black shapes on white.
QImage
binarize_image_by_similarity(const QImage &image, int target_color, double similarity = 90,
                             ColorSimilarityAlgorithm algorithm = ColorSimilarityAlgorithm::DEFAULT,
                             bool invert = false);

} // namespace image_ops
