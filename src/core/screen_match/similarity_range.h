#pragma once

#include <QList>

#include <optional>

namespace screen_match {

// One labelled image for the threshold analysis: the highest similarity at which the check still
// matches there (see find_color_best_similarity) and whether it should match.
struct LabelledBest
{
    std::optional<int> best;
    bool should_match = false;
};

// The similarities 1..100 at which a check classifies every labelled image right; `any` is false
// when none does. No value without labelled images.
struct SimilarityRange
{
    bool any = false;
    int low = 0;
    int high = 0;
};
std::optional<SimilarityRange> similarity_range(const QList<LabelledBest> &samples);

} // namespace screen_match
