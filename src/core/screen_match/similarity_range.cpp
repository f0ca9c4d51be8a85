#include "core/screen_match/similarity_range.h"

#include <algorithm>

namespace screen_match {

std::optional<SimilarityRange> similarity_range(const QList<LabelledBest> &samples)
{
    if (samples.isEmpty())
        return std::nullopt;
    // A check matches at similarity s exactly when s <= best.
    int low = 1, high = 100;
    for (const LabelledBest &sample : samples) {
        if (sample.should_match) {
            high = sample.best ? std::min(high, *sample.best) : 0;
        } else if (sample.best) {
            low = std::max(low, *sample.best + 1);
        }
    }
    return SimilarityRange{low <= high, low, high};
}

} // namespace screen_match
