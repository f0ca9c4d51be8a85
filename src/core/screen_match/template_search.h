#pragma once

#include "core/screen_match/color_search.h"
#include "core/screen_match/pixel_grid.h"

#include <QString>

#include <optional>

namespace screen_match {

// The best place of a template in an image and its score, the normalised correlation coefficient
// over the three colour channels in percent (100 for a perfect match).
struct TemplateHit
{
    QPoint position = NOT_FOUND; // top-left corner; NOT_FOUND when the template does not fit
    double score = 0;
};

// Scores below this much under the similarity still count, so rounding in the correlation
// never turns an exact copy into a miss.
constexpr double SCORE_TOLERANCE = 1e-4;

// Searches the region (or the whole image) for the template, every position at which the whole
// template lies inside both. No value, with `error` set, when the search cannot run: a template
// of one colour only (its correlation is undefined) or no matcher available.
std::optional<TemplateHit> find_image(const PixelGrid &image, const PixelGrid &templ,
                                      const std::optional<Region> &region, QString *error);

// Whether a hit counts at this similarity (0..100).
inline bool template_matches(const TemplateHit &hit, double similarity)
{
    return hit.position != NOT_FOUND && hit.score >= similarity - SCORE_TOLERANCE;
}

} // namespace screen_match
