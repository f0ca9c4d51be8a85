#include "core/screen_match/fragile_points.h"

#include <algorithm>

namespace screen_match {

namespace {

constexpr int NEIGHBOURS[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// The lowest similarity of the in-image neighbours of (x, y) to `point`'s colour, and whether
// every one of them matches under the rule.
struct Steadiness
{
    int weakest = 100;
    bool all_match = true;
};

Steadiness steadiness(const PixelGrid &grid, int x, int y, const ColorPoint &point,
                      const ColorRule &rule)
{
    Steadiness s;
    for (const auto &d : NEIGHBOURS) {
        const int nx = x + d[0], ny = y + d[1];
        if (!grid.contains(nx, ny))
            continue;
        const quint32 pixel = grid.at(nx, ny);
        s.weakest = std::min(s.weakest, similarity_of(pixel, point.color));
        s.all_match = s.all_match && rule.matches(pixel);
    }
    return s;
}

} // namespace

std::optional<FragileCheck> check_fragile(const PixelGrid &grid, const ColorPoint &point,
                                          double similarity)
{
    // A point that does not match where it is shows another screen: no shift can break what is
    // not there.
    const ColorRule rule(point, similarity);
    if (!grid.contains(point.x, point.y) || !rule.matches(grid.at(point.x, point.y)))
        return std::nullopt;
    FragileCheck result;
    const Steadiness own = steadiness(grid, point.x, point.y, point, rule);
    result.weakest = own.weakest;
    result.fragile = !own.all_match;
    if (!result.fragile)
        return result;
    int best_score = -1, best_distance = 0;
    for (int dy = -FragileCheck::SEARCH_RADIUS; dy <= FragileCheck::SEARCH_RADIUS; ++dy) {
        for (int dx = -FragileCheck::SEARCH_RADIUS; dx <= FragileCheck::SEARCH_RADIUS; ++dx) {
            const int x = point.x + dx, y = point.y + dy;
            // Only pixels that still show what the point checks for.
            if (!grid.contains(x, y) || !rule.matches(grid.at(x, y)))
                continue;
            ColorPoint candidate = point;
            candidate.x = x;
            candidate.y = y;
            candidate.color = int(grid.at(x, y) & 0xFFFFFFu);
            const Steadiness s =
                steadiness(grid, x, y, candidate, ColorRule(candidate, similarity));
            if (!s.all_match)
                continue;
            const int distance = dx * dx + dy * dy;
            if (s.weakest > best_score || (s.weakest == best_score && distance < best_distance)) {
                best_score = s.weakest;
                best_distance = distance;
                result.steadier = candidate;
            }
        }
    }
    return result;
}

} // namespace screen_match
