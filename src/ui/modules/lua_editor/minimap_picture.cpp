/*
 * Paints the minimap picture into an off-screen image in slices bounded by time. start sets up a
 * fresh back image, the row height and the top line. Each call to advance fills rows for line
 * after line from the cache, building lines as it reaches them, until the slice's time runs out or
 * the strip is full. It then swaps the back image to the front. advance must be called again until
 * it returns true, and a change in the cache's line count abandons the picture.
 */
#include "ui/modules/lua_editor/minimap_picture.h"

#include "ui/modules/lua_editor/minimap_line_cache.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

namespace {

// Fills [x, x + width) of `rows` rows from y with one colour, clipped to the image.
void fill_rows(QImage &image, int x, int y, int width, int rows, QRgb color)
{
    const int x0 = qMax(0, x);
    const int x1 = qMin(image.width(), x + width);
    if (x1 <= x0)
        return;
    const int y1 = qMin(image.height(), y + rows);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int row = qMax(0, y); row < y1; ++row) {
        QRgb *line = reinterpret_cast<QRgb *>(bits + row * stride);
        std::fill(line + x0, line + x1, color);
    }
}

} // namespace

double MiniMapPicture::row_height_for(int lines, int height)
{
    if (lines <= 0 || double(lines) * LINE_HEIGHT <= height)
        return LINE_HEIGHT;
    return qMax(1.0, double(height) / lines);
}

int MiniMapPicture::capacity(int height, double row_height)
{
    // Rounds up so a partly shown last line counts: 100 pixels at 1.5 a line is 66.7, giving 67.
    return qMax(0, int(std::ceil(height / row_height)));
}

void MiniMapPicture::start(QSize size, int lines, int top, QRgb background,
                           const std::array<QRgb, 256> &colors, QRgb plain)
{
    m_back = QImage(size, QImage::Format_RGB32);
    m_back.fill(background);
    m_lines = lines;
    m_row = row_height_for(lines, size.height());
    // The top is kept on an existing line; an empty document starts at 0.
    m_top = qBound(0, top, qMax(0, lines - 1));
    m_colors = colors;
    m_plain = plain;
    m_next = m_top;
    m_active = true;
}

bool MiniMapPicture::advance(MiniMapLineCache &cache)
{
    if (!m_active)
        return true;
    if (cache.line_count() != m_lines) {
        // The text changed under a picture in progress; the update that follows starts anew.
        m_active = false;
        return true;
    }
    // Each line is filled a whole number of rows high, at least one, so 1.33 pixels a line paints
    // one row per line.
    const int rows = qMax(1, int(std::floor(m_row)));
    const int height = m_back.height();
    QElapsedTimer clock;
    clock.start();
    for (; m_next < m_lines; ++m_next) {
        // The clock is read only every 16 lines to keep the check cheap; m_next keeps its place,
        // so the next call resumes here.
        if ((m_next & 15) == 15 && clock.elapsed() >= SLICE_MS)
            return false;
        const int y = int(std::floor((m_next - m_top) * m_row));
        // Lines below the image are never built or painted.
        if (y >= height)
            break;
        cache.build(m_next);
        for (const MiniMapBlock &b : cache.blocks(m_next))
            fill_rows(m_back, b.x, y, b.width, rows,
                      b.style == MiniMapBlock::NO_STYLE ? m_plain : m_colors[b.style & 0xFF]);
    }
    // The front image changes only here, once the whole strip is painted.
    m_front.swap(m_back);
    m_front_top = m_top;
    m_back = QImage();
    m_active = false;
    return true;
}
