#pragma once

#include "core/screen_match/color_point.h"
#include "core/screen_match/pixel_grid.h"

#include <QList>
#include <QPoint>

#include <optional>

namespace screen_match {

// A search rectangle in image pixels, both corners included, in either order; it is cut to the
// image before use.
struct Region
{
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
};

inline constexpr QPoint NOT_FOUND{-1, -1};

// What one point of a check meets in an image.
struct PointReading
{
    bool inside = false;
    int color = -1;      // the pixel's 0xRRGGBB, -1 outside
    int similarity = 0;  // default measure against the expected colour, 0 outside
    bool matches = false;
};

// Every point read at its own position; a point outside the image never matches.
QList<PointReading> read_points(const PixelGrid &grid, const QList<ColorPoint> &points,
                                double similarity);
// True when there are points and every one lies inside and matches.
bool is_colors(const PixelGrid &grid, const QList<ColorPoint> &points, double similarity);

// The points are read relative to the first; the first anchor (rows top to bottom, each left to
// right, over the region or the whole image) at which every point lies inside and matches, or
// NOT_FOUND.
QPoint find_color(const PixelGrid &grid, const QList<ColorPoint> &points, double similarity,
                  const std::optional<Region> &region = std::nullopt);

// Every matching anchor in scan order, the first `cap` kept, all of them counted.
struct MatchList
{
    QList<QPoint> positions;
    qint64 count = 0;
};
MatchList find_color_all(const PixelGrid &grid, const QList<ColorPoint> &points,
                         double similarity, const std::optional<Region> &region, int cap);

// For the threshold analysis: a check of these points matches at similarity s exactly when
// s <= the answer. No value: it matches at no similarity (an offset point fails, a point lies
// outside, no anchor fits). NO_SIMILARITY_POINTS: every point has an offset, so the similarity
// does not matter.
inline constexpr int NO_SIMILARITY_POINTS = 1000;
std::optional<int> is_colors_best_similarity(const PixelGrid &grid,
                                             const QList<ColorPoint> &points);
std::optional<int> find_color_best_similarity(const PixelGrid &grid,
                                              const QList<ColorPoint> &points,
                                              const std::optional<Region> &region);

} // namespace screen_match
