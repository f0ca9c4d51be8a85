/*
 * Measures how alike two packed 0xRRGGBB colours are on a 0..100 scale in three ways, and maps the
 * choice of measure to and from its settings text. Each measure starts from the absolute
 * per-channel differences, and compare_color dispatches on the enum.
 */
#include "core/image_ops/color_similarity.h"

#include <cmath>
#include <cstdlib>

namespace image_ops {

namespace {

struct Diff
{
    int r;
    int g;
    int b;
};

Diff channel_diff(int c1, int c2)
{
    return {std::abs(((c1 >> 16) & 0xFF) - ((c2 >> 16) & 0xFF)),
            std::abs(((c1 >> 8) & 0xFF) - ((c2 >> 8) & 0xFF)), std::abs((c1 & 0xFF) - (c2 & 0xFF))};
}

} // namespace

QString color_similarity_algorithm_text(ColorSimilarityAlgorithm algorithm)
{
    switch (algorithm) {
    case ColorSimilarityAlgorithm::MANHATTAN:
        return QStringLiteral("manhattan");
    case ColorSimilarityAlgorithm::EUCLIDEAN:
        return QStringLiteral("euclidean");
    case ColorSimilarityAlgorithm::DEFAULT:
        break;
    }
    // DEFAULT, and any value outside the enum, both give "default".
    return QStringLiteral("default");
}

std::optional<ColorSimilarityAlgorithm> color_similarity_algorithm_from_text(const QString &text)
{
    for (auto a : {ColorSimilarityAlgorithm::DEFAULT, ColorSimilarityAlgorithm::MANHATTAN,
                   ColorSimilarityAlgorithm::EUCLIDEAN}) {
        // Matching is exact and case-sensitive; any other text, including "Default", gives
        // nullopt.
        if (text == color_similarity_algorithm_text(a)) {
            return a;
        }
    }
    return std::nullopt;
}

int compare_color_vyk(int color1, int color2)
{
    const Diff d = channel_diff(color1, color2);
    const qint64 x = 255 - d.r, y = 255 - d.g, z = 255 - d.b;
    // Equal colours: 255³·100 = 1658137500, >>24 gives 98, +2 gives 100; black against white gives
    // 0+2, which the next line turns into 0.
    const qint64 s = ((x * y * z * 100) >> 24) + 2;
    return s > 2 ? static_cast<int>(s) : 0;
}

int compare_color_manhattan(int color1, int color2)
{
    const Diff d = channel_diff(color1, color2);
    const int sum = d.r + d.g + d.b;
    // 8600/65536 scales 0..765 to about 0..100: equal colours give 765·8600 >> 16 = 100.
    return ((765 - sum) * 8600) >> 16;
}

double compare_color_euclidean(int color1, int color2)
{
    const Diff d = channel_diff(color1, color2);
    const double dist = std::sqrt(double(d.r * d.r + d.g * d.g + d.b * d.b));
    // 441.67295 is the distance from black to white, √(3·255²), so that pair lands near 0.
    return (1.0 - dist / 441.67295) * 100.0;
}

double compare_color(int color1, int color2, ColorSimilarityAlgorithm algorithm)
{
    switch (algorithm) {
    case ColorSimilarityAlgorithm::MANHATTAN:
        return compare_color_manhattan(color1, color2);
    case ColorSimilarityAlgorithm::EUCLIDEAN:
        return compare_color_euclidean(color1, color2);
    default:
        return compare_color_vyk(color1, color2);
    }
}

} // namespace image_ops
