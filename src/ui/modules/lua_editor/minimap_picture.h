#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>

#include <array>

class MiniMapLineCache;

// The minimap's picture of the document: every line's blocks as rows, two pixels a line, fewer
// (down to one) when the lines would not fit the height. A document longer than the strip has
// lines of one pixel and is pictured from a top line on, as many lines as the strip holds: the
// strip scrolls with the view. A new picture is painted in slices of a few milliseconds into a
// back image, building the cache's missing lines as it goes; the picture shown stays the previous
// one until the new one is complete, so a document of any length never holds the event loop for
// long.
class MiniMapPicture
{
public:
    static constexpr int LINE_HEIGHT = 2;
    // Painting time per slice.
    static constexpr int SLICE_MS = 6;

    // Pixels per line for `lines` lines in `height` pixels: 2, or less when they do not fit, but
    // never below 1.
    static double row_height_for(int lines, int height);
    // How many lines a strip of `height` pixels shows at that row height.
    static int capacity(int height, double row_height);

    // Starts a new picture of the cache's lines from `top` on, forgetting one in progress.
    void start(QSize size, int lines, int top, QRgb background,
               const std::array<QRgb, 256> &colors, QRgb plain);
    // Paints on for about one slice; true once the new picture is complete and shown.
    bool advance(MiniMapLineCache &cache);
    void cancel() { m_active = false; }
    bool in_progress() const { return m_active; }

    // The last complete picture, and the document line at its top.
    const QImage &image() const { return m_front; }
    int image_top() const { return m_front_top; }
    // The line at the top of the picture in progress (or of the last one).
    int top() const { return m_top; }

private:
    QImage m_front;
    QImage m_back;
    bool m_active = false;
    int m_next = 0;
    int m_lines = 0;
    int m_top = 0;
    int m_front_top = 0;
    double m_row = LINE_HEIGHT;
    std::array<QRgb, 256> m_colors{};
    QRgb m_plain = 0;
};
