#include "core/screen_match/color_point.h"

#include "core/image_ops/color_similarity.h"

#include <algorithm>
#include <cmath>

namespace screen_match {

namespace {

// The default measure is s = floor(x*y*z*100 / 2^24) + 2, reported as 0 when s <= 2, where x, y
// and z are 255 minus the channel differences. So "s >= k" (k >= 3) is "x*y*z >= the least
// product whose s reaches k".
qint64 least_product_for(int k)
{
    const qint64 needed = qint64(k - 2) << 24;
    return (needed + 99) / 100;
}

} // namespace

ColorRule::ColorRule(const ColorPoint &point, double similarity)
    : m_r((point.color >> 16) & 0xFF), m_g((point.color >> 8) & 0xFF), m_b(point.color & 0xFF)
{
    const int target[3] = {m_r, m_g, m_b};
    int reach[3] = {255, 255, 255};
    if (point.offset) {
        const int off = *point.offset;
        reach[0] = (off >> 16) & 0xFF;
        reach[1] = (off >> 8) & 0xFF;
        reach[2] = off & 0xFF;
        m_box_is_rule = true;
    } else if (!(similarity > 0)) {
        // Every pixel reaches a similarity of 0 or less.
        m_box_is_rule = true;
    } else {
        const int k = std::max(3, int(std::ceil(similarity)));
        if (k > 100 || std::isnan(similarity)) {
            m_never = true;
        } else {
            m_min_product = least_product_for(k);
            // The other two factors are at most 255 each, so each channel alone must reach
            // min_product / 255^2.
            const qint64 per_channel = (m_min_product + 65024) / 65025;
            const int reach_all = int(255 - std::min<qint64>(255, per_channel));
            reach[0] = reach[1] = reach[2] = reach_all;
        }
    }
    for (int i = 0; i < 3; ++i) {
        const int lo = std::max(0, target[i] - reach[i]);
        const int hi = std::min(255, target[i] + reach[i]);
        m_lo[i] = quint32(lo);
        m_span[i] = quint32(hi - lo);
        const int shift = 16 - 8 * i;
        m_lo_px |= quint32(lo) << shift;
        m_hi_px |= quint32(hi) << shift;
    }
    if (m_never) {
        // An empty box: lo above hi in every channel cannot be met.
        m_lo[0] = m_lo[1] = m_lo[2] = 256;
        m_span[0] = m_span[1] = m_span[2] = 0;
        m_lo_px = 0xFFFFFFFFu;
        m_hi_px = 0;
    }
}

int similarity_of(quint32 pixel, int color)
{
    return image_ops::compare_color_vyk(int(pixel & 0xFFFFFFu), color);
}

bool within_offset(quint32 pixel, int color, int offset)
{
    for (int shift : {16, 8, 0}) {
        const int d = std::abs(int((pixel >> shift) & 0xFF) - ((color >> shift) & 0xFF));
        if (d > ((offset >> shift) & 0xFF))
            return false;
    }
    return true;
}

} // namespace screen_match
