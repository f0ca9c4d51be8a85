#pragma once

#include <QString>

#include <optional>

namespace image_ops {

// Which colour-similarity measure a caller wants; text values are what settings and scripts use.
enum class ColorSimilarityAlgorithm
{
    DEFAULT,
    MANHATTAN,
    EUCLIDEAN
};

// "default", "manhattan" or "euclidean".
QString color_similarity_algorithm_text(ColorSimilarityAlgorithm algorithm);
std::optional<ColorSimilarityAlgorithm> color_similarity_algorithm_from_text(const QString &text);

// Colours are packed 0xRRGGBB; bits above 23 are ignored.
// 100 for equal colours, 0 or 3..100 otherwise.
int compare_color_vyk(int color1, int color2);
// 0..100, 100 for equal colours, 0 for black against white.
int compare_color_manhattan(int color1, int color2);
// 100.0 for equal colours, about 0 for black against white.
double compare_color_euclidean(int color1, int color2);
// MANHATTAN and EUCLIDEAN pick their measures; anything else the default one.
double compare_color(int color1, int color2,
                     ColorSimilarityAlgorithm algorithm = ColorSimilarityAlgorithm::DEFAULT);

} // namespace image_ops
