/*
 * Test helpers for the screen-match tests: builders for opaque RGB32 images and plain reference
 * versions of the colour-point rules, against which the fast search is compared. Colours are
 * passed as 0xRRGGBB ints; filled and set add a full alpha byte and pixel strips it again, so
 * values round-trip. rule decides one point, and all_anchors applies it at every anchor in the
 * optional region to list each full match in scan order.
 */
#pragma once

#include "core/image_ops/color_similarity.h"
#include "core/screen_match/color_point.h"
#include "core/screen_match/color_search.h"

#include <QImage>
#include <QList>
#include <QPoint>

#include <algorithm>
#include <random>

// Images and slow, obviously right versions of the matching rules, to hold the fast ones to.
namespace screen_fixtures {

inline QImage filled(int w, int h, int color)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Forcing alpha to 0xFF keeps the image opaque, so pixel() reads back exactly the RGB that was
    // set.
    image.fill(QColor::fromRgb(QRgb(0xFF000000u | quint32(color))));
    return image;
}

inline void set(QImage &image, int x, int y, int color)
{
    image.setPixel(x, y, 0xFF000000u | quint32(color));
}

// A few colours only, so random points match often enough to test the search.
inline QImage patchy(int w, int h, quint32 seed, const QList<int> &palette)
{
    // Seeded generator: the same seed always yields the same image, so a failing case repeats.
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            set(image, x, y, palette[int(rng() % quint32(palette.size()))]);
    }
    return image;
}

inline bool rule(int pixel, const screen_match::ColorPoint &p, double similarity)
{
    // With an offset each of red, green and blue may differ by at most the matching byte of the
    // offset; for colour 0x102030 and offset 0x050505, pixel 0x152535 matches and 0x162535 does
    // not.
    if (p.offset) {
        for (int shift : {16, 8, 0}) {
            if (std::abs(((pixel >> shift) & 0xFF) - ((p.color >> shift) & 0xFF)) >
                ((*p.offset >> shift) & 0xFF))
                return false;
        }
        return true;
    }
    // Without an offset the similarity score decides, and a score equal to the threshold still
    // matches.
    return image_ops::compare_color_vyk(pixel, p.color) >= similarity;
}

inline int pixel(const QImage &image, int x, int y)
{
    return int(image.pixel(x, y) & 0xFFFFFFu);
}

// Every anchor in scan order at which every point, read relative to the first, matches.
inline QList<QPoint> all_anchors(const QImage &image, const QList<screen_match::ColorPoint> &points,
                                 double similarity, const std::optional<screen_match::Region> &r)
{
    QList<QPoint> found;
    // Region corners may come in either order; min and max normalise them and the clamp keeps them
    // in the image, so a region wholly off the image leaves x0 > x1 or y0 > y1 and finds nothing.
    int x0 = 0, y0 = 0, x1 = image.width() - 1, y1 = image.height() - 1;
    if (r) {
        x0 = std::max(x0, std::min(r->x1, r->x2));
        x1 = std::min(x1, std::max(r->x1, r->x2));
        y0 = std::max(y0, std::min(r->y1, r->y2));
        y1 = std::min(y1, std::max(r->y1, r->y2));
    }
    for (int ay = y0; ay <= y1; ++ay) {
        for (int ax = x0; ax <= x1; ++ax) {
            bool all = true;
            for (const screen_match::ColorPoint &p : points) {
                // Points are placed relative to the first point, so an anchor is where the first
                // point lands; any point falling outside the image rejects that anchor. With no
                // points every anchor in range is listed.
                const int x = ax + p.x - points[0].x, y = ay + p.y - points[0].y;
                if (x < 0 || y < 0 || x >= image.width() || y >= image.height() ||
                    !rule(pixel(image, x, y), p, similarity)) {
                    all = false;
                    break;
                }
            }
            if (all)
                found.append(QPoint(ax, ay));
        }
    }
    return found;
}

} // namespace screen_fixtures
