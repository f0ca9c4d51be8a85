#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>

#include <random>

// A full-size phone screenshot (1080 x 2340) of a typical app page: status bar, title bar, a list
// of entries with round avatars and lines of "text" (antialiased blocks), a photo-like band of
// fine detail and a bottom navigation bar. `seed` varies the content the way pages differ.
namespace bench {

inline constexpr int SCREEN_WIDTH = 1080;
inline constexpr int SCREEN_HEIGHT = 2340;

inline QImage phone_screen(quint32 seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&rng](int lo, int hi) { return lo + int(rng() % quint32(hi - lo + 1)); };
    QImage image(SCREEN_WIDTH, SCREEN_HEIGHT, QImage::Format_RGB32);
    image.fill(QColor(0xFA, 0xFA, 0xFA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const auto text_line = [&](int x, int y, int width, QColor color) {
        p.setBrush(color);
        for (int at = x; at < x + width;) {
            const int word = pick(30, 120);
            p.drawRoundedRect(QRectF(at, y, std::min(word, x + width - at), 26), 4, 4);
            at += word + pick(12, 20);
        }
    };
    // Status bar and title bar.
    p.fillRect(0, 0, SCREEN_WIDTH, 80, QColor(0x21, 0x21, 0x21));
    text_line(40, 27, 120, QColor(0xEE, 0xEE, 0xEE));
    text_line(880, 27, 160, QColor(0xEE, 0xEE, 0xEE));
    p.fillRect(0, 80, SCREEN_WIDTH, 170, QColor(0x1E, 0x88, 0xE5));
    text_line(140, 150, pick(300, 520), QColor(0xFF, 0xFF, 0xFF));
    // A photo-like band: fine, noisy detail, as pictures in feeds have.
    const int band = pick(900, 1300);
    for (int y = band; y < band + 420; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < SCREEN_WIDTH; ++x) {
            const int n = int(rng() & 0x1F);
            line[x] = qRgb(90 + (x * 60) / SCREEN_WIDTH + n, 120 + ((y - band) * 50) / 420 + n,
                           60 + n * 2);
        }
    }
    // List entries above and below the band.
    for (int top = 270; top < 2140; top += 220) {
        if (top + 200 > band && top < band + 420)
            continue;
        p.setBrush(QColor::fromHsv(pick(0, 359), 160, 210));
        p.drawEllipse(QRectF(40, top + 40, 120, 120));
        text_line(200, top + 55, pick(380, 780), QColor(0x21, 0x21, 0x21));
        text_line(200, top + 115, pick(240, 620), QColor(0x75, 0x75, 0x75));
        p.fillRect(200, top + 205, SCREEN_WIDTH - 200, 2, QColor(0xE0, 0xE0, 0xE0));
    }
    // Bottom navigation.
    p.fillRect(0, 2180, SCREEN_WIDTH, 160, QColor(0xFF, 0xFF, 0xFF));
    p.fillRect(0, 2180, SCREEN_WIDTH, 2, QColor(0xE0, 0xE0, 0xE0));
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 0 ? QColor(0x1E, 0x88, 0xE5) : QColor(0x9E, 0x9E, 0x9E));
        p.drawRoundedRect(QRectF(105 + i * 270, 2215, 60, 60), 14, 14);
    }
    return image;
}

} // namespace bench
