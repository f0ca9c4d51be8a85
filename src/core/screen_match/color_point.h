#pragma once

#include <QtGlobal>

#include <optional>

namespace screen_match {

// One point of a colour check: a pixel position and the colour expected there, either with a
// similarity (measured by the default colour measure) or with a per-channel offset.
struct ColorPoint
{
    int x = 0;
    int y = 0;
    int color = 0; // 0xRRGGBB
    // Largest difference per channel, packed like a colour; absent for a similarity point.
    std::optional<int> offset;
};

// The similarity a check uses when it names none.
constexpr double DEFAULT_SIMILARITY = 100.0;

// Whether a pixel (low 24 bits RGB) matches a point's colour: with an offset, every channel within
// the offset's channel; otherwise compare_color_vyk(pixel, colour) >= similarity. Precomputed so a
// test costs a box test and, for similarity points, one product.
class ColorRule
{
public:
    ColorRule(const ColorPoint &point, double similarity);

    bool matches(quint32 pixel) const
    {
        if (!in_box(pixel))
            return false;
        if (m_box_is_rule)
            return true;
        const int dr = int((pixel >> 16) & 0xFF) - m_r, dg = int((pixel >> 8) & 0xFF) - m_g,
                  db = int(pixel & 0xFF) - m_b;
        const qint64 x = 255 - (dr < 0 ? -dr : dr), y = 255 - (dg < 0 ? -dg : dg),
                     z = 255 - (db < 0 ? -db : db);
        return x * y * z >= m_min_product;
    }

    // A necessary condition: the pixel lies in the per-channel box every match lies in.
    bool in_box(quint32 pixel) const
    {
        const quint32 r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return (r - m_lo[0] <= m_span[0]) & (g - m_lo[1] <= m_span[1]) &
               (b - m_lo[2] <= m_span[2]);
    }
    // The box as whole-pixel bounds (alpha spanning everything), for block tests.
    quint32 box_low() const { return m_lo_px; }
    quint32 box_high() const { return m_hi_px; }
    bool never() const { return m_never; }

private:
    int m_r = 0, m_g = 0, m_b = 0;
    bool m_box_is_rule = false;
    bool m_never = false;
    qint64 m_min_product = 0;
    quint32 m_lo[3] = {0, 0, 0};
    quint32 m_span[3] = {0, 0, 0};
    quint32 m_lo_px = 0;
    quint32 m_hi_px = 0xFF000000u;
};

// The default colour measure of a pixel against a colour (0 or 3..100).
int similarity_of(quint32 pixel, int color);
// Whether every channel of the pixel lies within the offset's channel of the colour.
bool within_offset(quint32 pixel, int color, int offset);

} // namespace screen_match
