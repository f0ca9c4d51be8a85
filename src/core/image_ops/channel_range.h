#pragma once

#include "core/image_ops/rgb_tolerance.h"

#include <QtGlobal>

#include <algorithm>

namespace image_ops {

// The per-channel window [lo, lo + span] of colours within a tolerance of a target, so a pixel
// test is three unsigned compares without branches.
class ChannelRange
{
public:
    ChannelRange(int target, const RgbTolerance &tol)
    {
        const int t[3] = {(target >> 16) & 0xFF, (target >> 8) & 0xFF, target & 0xFF};
        const int d[3] = {tol.r, tol.g, tol.b};
        for (int i = 0; i < 3; ++i) {
            const int lo = std::max(0, t[i] - std::min(d[i], 255));
            const int hi = std::min(255, t[i] + std::min(d[i], 255));
            m_empty = m_empty || d[i] < 0;
            m_lo[i] = static_cast<quint32>(lo);
            m_span[i] = static_cast<quint32>(std::max(0, hi - lo));
        }
    }

    // A negative tolerance matches nothing.
    bool empty() const { return m_empty; }

    // 1 when the low 24 bits of p lie in the window, else 0; alpha is ignored.
    inline quint32 match(quint32 p) const
    {
        const quint32 r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        return quint32(r - m_lo[0] <= m_span[0]) & quint32(g - m_lo[1] <= m_span[1]) &
               quint32(b - m_lo[2] <= m_span[2]);
    }

private:
    quint32 m_lo[3] = {0, 0, 0};
    quint32 m_span[3] = {0, 0, 0};
    bool m_empty = false;
};

} // namespace image_ops
