#pragma once

#include "core/image_ops/rgb_tolerance.h"

#include <QtGlobal>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
            const int shift = 16 - 8 * i;
            m_lo_px |= quint32(lo) << shift;
            m_hi_px |= quint32(std::max(lo, hi)) << shift;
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

    static constexpr int BLOCK = 64;

    // Non-zero when any of the BLOCK pixels matches.
    quint32 any_in_block(const quint32 *src) const
    {
#if defined(__SSE2__)
        const __m128i lo = _mm_set1_epi32(int(m_lo_px)), hi = _mm_set1_epi32(int(m_hi_px));
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = zero;
        for (int i = 0; i < BLOCK; i += 4) {
            acc = _mm_or_si128(acc, _mm_cmpeq_epi32(outside(load(src + i), lo, hi), zero));
        }
        return quint32(_mm_movemask_epi8(acc));
#else
        quint32 any = 0;
        for (int i = 0; i < BLOCK; ++i) {
            any |= match(src[i]);
        }
        return any;
#endif
    }

    // 255 for a match, else 0 (swapped when flip is 1), for BLOCK pixels.
    void mark_block(const quint32 *src, uchar *dst, quint32 flip) const
    {
#if defined(__SSE2__)
        const __m128i lo = _mm_set1_epi32(int(m_lo_px)), hi = _mm_set1_epi32(int(m_hi_px));
        const __m128i zero = _mm_setzero_si128();
        const __m128i toggle = _mm_set1_epi8(flip ? char(-1) : 0);
        for (int i = 0; i < BLOCK; i += 16) {
            const __m128i m0 = _mm_cmpeq_epi32(outside(load(src + i), lo, hi), zero);
            const __m128i m1 = _mm_cmpeq_epi32(outside(load(src + i + 4), lo, hi), zero);
            const __m128i m2 = _mm_cmpeq_epi32(outside(load(src + i + 8), lo, hi), zero);
            const __m128i m3 = _mm_cmpeq_epi32(outside(load(src + i + 12), lo, hi), zero);
            // Lanes are 0 or -1, so signed packing keeps them exact down to bytes.
            const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(m0, m1), _mm_packs_epi32(m2, m3));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), _mm_xor_si128(bytes, toggle));
        }
#else
        for (int i = 0; i < BLOCK; ++i) {
            dst[i] = static_cast<uchar>(0u - (match(src[i]) ^ flip));
        }
#endif
    }

private:
#if defined(__SSE2__)
    static __m128i load(const quint32 *p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    }
    // Per byte: zero exactly where lo <= byte <= hi, so a pixel matches when its lane is zero.
    static __m128i outside(__m128i px, __m128i lo, __m128i hi)
    {
        return _mm_or_si128(_mm_subs_epu8(px, hi), _mm_subs_epu8(lo, px));
    }
#endif

    quint32 m_lo[3] = {0, 0, 0};
    quint32 m_span[3] = {0, 0, 0};
    bool m_empty = false;
    // The same bounds as whole pixels; the alpha byte spans 0..255 so it never decides.
    quint32 m_lo_px = 0;
    quint32 m_hi_px = 0xFF000000u;
};

} // namespace image_ops
