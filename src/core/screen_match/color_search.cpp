/*
 * Tests and searches a PixelGrid for sets of colour points. The single-place functions test each
 * point's own pixel. The searches go through prepare, which builds a rule and an offset from the
 * first point for each point, clips the anchors to the image and region, and orders the points
 * rarest first. They then use scan, which walks anchors row by row, skips 64-pixel runs where the
 * lead point cannot match, and reports each anchor where every point matches.
 */
#include "core/screen_match/color_search.h"

#include <algorithm>
#include <numeric>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace screen_match {

namespace {

// The points of a search made ready: a rule per point, each point's place relative to the anchor,
// the anchors at which every point lies inside the image (and in the region), and the order in
// which the points are tested, the one expected to match least often first.
struct Prepared
{
    QList<ColorRule> rules;
    QList<QPoint> delta;
    QList<int> order;
    int ax0 = 0, ay0 = 0, ax1 = -1, ay1 = -1; // anchors, both ends included; empty when ax0 > ax1
    bool empty() const { return ax0 > ax1 || ay0 > ay1; }
};

// The order is estimated from 32 by 32 sample anchors, 1024 in all, spread over the anchor range.
constexpr int SAMPLES_PER_SIDE = 32;

void order_by_rarity(const PixelGrid &grid, Prepared &p)
{
    const int n = int(p.rules.size());
    QList<int> hits(n, 0);
    const int w = p.ax1 - p.ax0 + 1, h = p.ay1 - p.ay0 + 1;
    for (int sy = 0; sy < SAMPLES_PER_SIDE; ++sy) {
        // Each sample sits at the centre of its cell: with h = 100, sy = 0 gives ay0 + 1 and sy =
        // 31 gives ay0 + 98.
        const int ay = p.ay0 + int(qint64(h) * (2 * sy + 1) / (2 * SAMPLES_PER_SIDE));
        for (int sx = 0; sx < SAMPLES_PER_SIDE; ++sx) {
            const int ax = p.ax0 + int(qint64(w) * (2 * sx + 1) / (2 * SAMPLES_PER_SIDE));
            for (int i = 0; i < n; ++i)
                hits[i] += p.rules[i].matches(grid.at(ax + p.delta[i].x(), ay + p.delta[i].y()));
        }
    }
    p.order.resize(n);
    std::iota(p.order.begin(), p.order.end(), 0);
    // A stable sort keeps points with equal hits in their given order; the first in order becomes
    // the lead that is scanned pixel by pixel.
    std::stable_sort(p.order.begin(), p.order.end(),
                     [&hits](int a, int b) { return hits[a] < hits[b]; });
}

Prepared prepare(const PixelGrid &grid, const QList<ColorPoint> &points, double similarity,
                 const std::optional<Region> &region)
{
    Prepared p;
    if (grid.is_null() || points.isEmpty())
        return p;
    const QPoint origin(points.first().x, points.first().y);
    int min_dx = 0, max_dx = 0, min_dy = 0, max_dy = 0;
    for (const ColorPoint &point : points) {
        // Deltas are taken in 64 bits and refused when they cannot describe a place on any image.
        const qint64 dx = qint64(point.x) - origin.x(), dy = qint64(point.y) - origin.y();
        // A point farther from the first than the image's size cannot fit with it, so the empty
        // Prepared, with no anchors, is returned.
        if (dx < -grid.width() || dx > grid.width() || dy < -grid.height() || dy > grid.height())
            return p;
        p.rules.append(ColorRule(point, similarity));
        p.delta.append(QPoint(int(dx), int(dy)));
        min_dx = std::min(min_dx, int(dx));
        max_dx = std::max(max_dx, int(dx));
        min_dy = std::min(min_dy, int(dy));
        max_dy = std::max(max_dy, int(dy));
    }
    int rx0 = 0, ry0 = 0, rx1 = grid.width() - 1, ry1 = grid.height() - 1;
    if (region) {
        // The region's corners may come in either order and its edges are included; it is clipped
        // to the image.
        rx0 = std::max(rx0, std::min(region->x1, region->x2));
        rx1 = std::min(rx1, std::max(region->x1, region->x2));
        ry0 = std::max(ry0, std::min(region->y1, region->y2));
        ry1 = std::min(ry1, std::max(region->y1, region->y2));
    }
    // Anchors are narrowed so every point stays inside: points at (10, 5) and (4, 8) give deltas
    // (0, 0) and (-6, 3), so on a 100 by 50 grid ax runs 6..99 and ay 0..46.
    p.ax0 = std::max(rx0, -min_dx);
    p.ax1 = std::min(rx1, grid.width() - 1 - max_dx);
    p.ay0 = std::max(ry0, -min_dy);
    p.ay1 = std::min(ry1, grid.height() - 1 - max_dy);
    // A rule that can never match makes the whole search empty.
    for (const ColorRule &rule : p.rules) {
        if (rule.never())
            p.ax1 = p.ax0 - 1;
    }
    if (!p.empty())
        order_by_rarity(grid, p);
    return p;
}

// Whether every point but the lead matches at the anchor.
bool others_match(const PixelGrid &grid, const Prepared &p, int ax, int ay)
{
    // Starts at 1 because the lead, order[0], was already tested by the scan.
    for (qsizetype k = 1; k < p.order.size(); ++k) {
        const int i = p.order[k];
        if (!p.rules[i].matches(grid.at(ax + p.delta[i].x(), ay + p.delta[i].y())))
            return false;
    }
    return true;
}

constexpr int BLOCK = 64;

// Whether any of BLOCK pixels lies in the box [lo, hi] (per byte; alpha spans everything).
bool any_in_box(const quint32 *px, quint32 lo, quint32 hi)
{
#if defined(__SSE2__)
    // Per byte, saturating v - hi and lo - v are both zero only when v lies in [lo, hi]; a pixel
    // is inside when its whole 32-bit lane is zero, and the mask collects any such lane.
    const __m128i vlo = _mm_set1_epi32(int(lo)), vhi = _mm_set1_epi32(int(hi));
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (int i = 0; i < BLOCK; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(px + i));
        const __m128i out = _mm_or_si128(_mm_subs_epu8(v, vhi), _mm_subs_epu8(vlo, v));
        acc = _mm_or_si128(acc, _mm_cmpeq_epi32(out, zero));
    }
    return _mm_movemask_epi8(acc) != 0;
#else
    for (int i = 0; i < BLOCK; ++i) {
        bool inside = true;
        for (int shift : {16, 8, 0}) {
            const quint32 v = (px[i] >> shift) & 0xFF;
            inside = inside && v >= ((lo >> shift) & 0xFF) && v <= ((hi >> shift) & 0xFF);
        }
        if (inside)
            return true;
    }
    return false;
#endif
}

// Visits the matching anchors in scan order until `on_match` answers false. `on_match` may
// replace the rules (never the order or deltas); the scan reads them again after each call.
template <typename OnMatch> void scan(const PixelGrid &grid, Prepared &p, OnMatch on_match)
{
    if (p.empty())
        return;
    const int lead = p.order.first();
    const int ldx = p.delta[lead].x(), ldy = p.delta[lead].y();
    for (int ay = p.ay0; ay <= p.ay1; ++ay) {
        // row is offset by the lead's delta, so row[ax] is the lead point's pixel for anchor ax,
        // and row + ax starts BLOCK consecutive lead pixels.
        const quint32 *row = grid.row(ay + ldy) + ldx;
        int ax = p.ax0;
        while (ax <= p.ax1) {
            const ColorRule &rule = p.rules[lead];
            // Only a full block within the anchor range is skipped; a shorter tail is tested pixel
            // by pixel.
            if (ax + BLOCK - 1 <= p.ax1 && !any_in_box(row + ax, rule.box_low(), rule.box_high())) {
                ax += BLOCK;
                continue;
            }
            const int end = std::min(p.ax1, ax + BLOCK - 1);
            for (; ax <= end; ++ax) {
                if (!p.rules[lead].matches(row[ax]) || !others_match(grid, p, ax, ay))
                    continue;
                if (!on_match(ax, ay))
                    return;
                // Stops when on_match has put in a lead rule that can no longer match.
                if (p.rules[lead].never())
                    return;
            }
        }
    }
}

} // namespace

QList<PointReading> read_points(const PixelGrid &grid, const QList<ColorPoint> &points,
                                double similarity)
{
    QList<PointReading> readings;
    readings.reserve(points.size());
    for (const ColorPoint &point : points) {
        PointReading r;
        // Only points on the image are read; for the others only inside is set.
        r.inside = grid.contains(point.x, point.y);
        if (r.inside) {
            const quint32 pixel = grid.at(point.x, point.y);
            r.color = int(pixel & 0xFFFFFFu);
            r.similarity = similarity_of(pixel, point.color);
            r.matches = ColorRule(point, similarity).matches(pixel);
        }
        readings.append(r);
    }
    return readings;
}

bool is_colors(const PixelGrid &grid, const QList<ColorPoint> &points, double similarity)
{
    if (points.isEmpty() || grid.is_null())
        return false;
    for (const ColorPoint &point : points) {
        if (!grid.contains(point.x, point.y) ||
            !ColorRule(point, similarity).matches(grid.at(point.x, point.y)))
            return false;
    }
    return true;
}

QPoint find_color(const PixelGrid &grid, const QList<ColorPoint> &points, double similarity,
                  const std::optional<Region> &region)
{
    Prepared p = prepare(grid, points, similarity, region);
    QPoint found = NOT_FOUND;
    // Stops at the first match in scan order, lowest row first and then lowest column; NOT_FOUND
    // when there is none.
    scan(grid, p, [&found](int ax, int ay) {
        found = QPoint(ax, ay);
        return false;
    });
    return found;
}

MatchList find_color_all(const PixelGrid &grid, const QList<ColorPoint> &points,
                         double similarity, const std::optional<Region> &region, int cap)
{
    Prepared p = prepare(grid, points, similarity, region);
    MatchList list;
    scan(grid, p, [&list, cap](int ax, int ay) {
        // count keeps growing past cap, so it gives the full number of matches while positions
        // holds only the first cap.
        if (list.positions.size() < cap)
            list.positions.append(QPoint(ax, ay));
        ++list.count;
        return true;
    });
    return list;
}

std::optional<int> is_colors_best_similarity(const PixelGrid &grid,
                                             const QList<ColorPoint> &points)
{
    if (points.isEmpty() || grid.is_null())
        return std::nullopt;
    // Offset points act only as a pass-or-fail test; the result is the lowest similarity among the
    // other points, or NO_SIMILARITY_POINTS when there are none.
    int best = NO_SIMILARITY_POINTS;
    for (const ColorPoint &point : points) {
        if (!grid.contains(point.x, point.y))
            return std::nullopt;
        const quint32 pixel = grid.at(point.x, point.y);
        if (point.offset) {
            if (!within_offset(pixel, point.color, *point.offset))
                return std::nullopt;
        } else {
            best = std::min(best, similarity_of(pixel, point.color));
        }
    }
    return best;
}

std::optional<int> find_color_best_similarity(const PixelGrid &grid,
                                              const QList<ColorPoint> &points,
                                              const std::optional<Region> &region)
{
    // One scan with a rising bar: each anchor found sets the best so far, and from then on only
    // anchors that beat it can match.
    Prepared p = prepare(grid, points, 0, region);
    // With similarity 0 every similarity rule accepts any pixel, so the first anchor reached is
    // one where only the offset points must hold.
    std::optional<int> best;
    scan(grid, p, [&](int ax, int ay) {
        int lowest = NO_SIMILARITY_POINTS;
        for (qsizetype i = 0; i < points.size(); ++i) {
            if (!points[i].offset) {
                lowest = std::min(lowest, similarity_of(grid.at(ax + p.delta[i].x(),
                                                                ay + p.delta[i].y()),
                                                        points[i].color));
            }
        }
        best = lowest;
        // 100 is the highest measure, so no later anchor can beat it.
        if (lowest >= 100)
            return false;
        // Rules become lowest + 1: after a lowest of 87, only anchors whose every similarity point
        // reaches 88 still match; offset rules stay as they were.
        for (qsizetype i = 0; i < points.size(); ++i)
            p.rules[i] = ColorRule(points[i], lowest + 1);
        return true;
    });
    return best;
}

} // namespace screen_match
