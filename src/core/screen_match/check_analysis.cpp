/*
 * Analyses a check run only when its trace holds exactly one is_colors or find_color call;
 * otherwise `applicable` stays false. is_colors points are read where they stand, while find_color
 * also lists every match and, when the run matched, places the points relative to the found
 * anchor. Each placed point keeps its colour and is tested for one-pixel fragility there.
 */
#include "core/screen_match/check_analysis.h"

namespace screen_match {

CheckAnalysis analyse_check(const PixelGrid &grid, const ScreenTrace &trace)
{
    CheckAnalysis analysis;
    if (trace.count != 1 || trace.calls.size() != 1)
        return analysis;
    const ScreenCall &call = trace.calls.first();
    if (call.kind != ScreenCall::Kind::IS_COLORS && call.kind != ScreenCall::Kind::FIND_COLOR)
        return analysis;
    analysis.applicable = true;
    analysis.call = call;
    if (call.kind == ScreenCall::Kind::IS_COLORS) {
        analysis.best_similarity = is_colors_best_similarity(grid, call.points);
        for (const ColorPoint &point : call.points)
            analysis.positions.append(QPoint(point.x, point.y));
    } else {
        analysis.best_similarity = find_color_best_similarity(grid, call.points, call.region);
        analysis.matches = find_color_all(grid, call.points, call.similarity, call.region,
                                          CheckAnalysis::MAX_LISTED_MATCHES);
        if (call.matched) {
            const ColorPoint &first = call.points.first();
            for (const ColorPoint &point : call.points) {
                // Offsets are taken from the first point: points (10, 20) and (15, 22) matched at
                // (100, 200) land at (100, 200) and (105, 202).
                analysis.positions.append(QPoint(call.position.x() + point.x - first.x,
                                                 call.position.y() + point.y - first.y));
            }
        }
    }
    // Positions hold one entry per point or none, so `call.points[i]` pairs each position with its
    // own point.
    for (qsizetype i = 0; i < analysis.positions.size(); ++i) {
        ColorPoint at = call.points[i];
        at.x = analysis.positions[i].x();
        at.y = analysis.positions[i].y();
        analysis.fragile.append(check_fragile(grid, at, call.similarity));
    }
    return analysis;
}

} // namespace screen_match
