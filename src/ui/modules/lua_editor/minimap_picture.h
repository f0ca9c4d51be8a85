#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include <array>

class MiniMapLineCache;

// The minimap's picture of the document: every line's blocks as rows, two pixels a line, scaled
// down (both ways) when the lines would not fit the height. A new picture is painted in slices of
// a few milliseconds into a back image, building the cache's missing lines as it goes; the
// picture shown stays the previous one until the new one is complete, so a document of any
// length never holds the event loop for long.
class MiniMapPicture
{
public:
    static constexpr int LINE_HEIGHT = 2;
    // Painting time per slice.
    static constexpr int SLICE_MS = 6;

    // Vertical scale for `lines` lines in `height` pixels: 1, or less when they do not fit.
    static double scale_for(int lines, int height);

    // Starts a new picture of the cache's lines, forgetting one in progress.
    void start(QSize size, int lines, QRgb background, const std::array<QRgb, 256> &colors,
               QRgb plain);
    // Paints on for about one slice; true once the new picture is complete and shown.
    bool advance(MiniMapLineCache &cache);
    void cancel() { m_active = false; }
    bool in_progress() const { return m_active; }

    // The last complete picture.
    const QImage &image() const { return m_front; }

private:
    QImage m_front;
    QImage m_back;
    bool m_active = false;
    int m_next = 0;
    int m_lines = 0;
    double m_scale = 1.0;
    std::array<QRgb, 256> m_colors{};
    QRgb m_plain = 0;
};
