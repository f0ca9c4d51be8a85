#pragma once

#include <QImage>

namespace screen_match {

// Read-only 32-bit pixels of an image whose low 24 bits are the colour (alpha dropped, not
// blended), with the sizes read once. Keeps the image it reads alive.
class PixelGrid
{
public:
    PixelGrid() = default;
    explicit PixelGrid(const QImage &image);

    bool is_null() const { return m_image.isNull(); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    const quint32 *row(int y) const
    {
        return reinterpret_cast<const quint32 *>(m_bits + qsizetype(y) * m_stride);
    }
    // Only for a position inside.
    quint32 at(int x, int y) const { return row(y)[x]; }
    // 0xRRGGBB, or -1 outside.
    int color_at(int x, int y) const { return contains(x, y) ? int(at(x, y) & 0xFFFFFFu) : -1; }
    qsizetype stride() const { return m_stride; }
    const QImage &image() const { return m_image; }

private:
    QImage m_image;
    const uchar *m_bits = nullptr;
    qsizetype m_stride = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace screen_match
