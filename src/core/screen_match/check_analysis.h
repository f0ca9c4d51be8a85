#pragma once

#include "core/screen_match/color_search.h"
#include "core/screen_match/fragile_points.h"
#include "core/screen_match/pixel_grid.h"
#include "core/screen_match/screen_call.h"

#include <QList>

#include <optional>

namespace screen_match {

// What the lab adds to a run of a check that made exactly one colour call (is_colors or
// find_color), as the generated checks do: how far the similarity could go, every matching
// place of a search, and which points a one-pixel shift would break where the check matched.
struct CheckAnalysis
{
    static constexpr int MAX_LISTED_MATCHES = 50;

    bool applicable = false;
    ScreenCall call;                    // the one colour call
    std::optional<int> best_similarity; // see is_colors_best_similarity
    MatchList matches;                  // find_color: every matching anchor (capped)
    // Where each point was read (is_colors: its own place; find_color: at the first match);
    // empty when the check found no place.
    QList<QPoint> positions;
    // Per point, at `positions`; none for a point that does not match there.
    QList<std::optional<FragileCheck>> fragile;
};

CheckAnalysis analyse_check(const PixelGrid &grid, const ScreenTrace &trace);

} // namespace screen_match
