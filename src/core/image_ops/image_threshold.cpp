/*
 * Turns images into black-and-white Format_Grayscale8 masks in three ways: by grey level against a
 * fixed or Otsu threshold, by per-channel tolerance around a colour, or by a similarity score
 * against a colour. Every path starts from rgb_view and reads its rows as 32-bit pixels. A match
 * bit becomes a byte through 0u - (bit ^ flip), so 1 gives 255 and 0 gives 0, and flip swaps them.
 */
#include "core/image_ops/image_threshold.h"

#include "core/image_ops/channel_range.h"
#include "core/image_ops/rgb_view.h"

namespace image_ops {

namespace {

inline int luma(quint32 p)
{
    // White gives (255000 + 500) / 1000 = 255, so the result stays within 0..255.
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Exact 0.299/0.587/0.114 weights in thousandths, rounded half up.
    return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// Generic over the match so each similarity measure gets its own loop instead of being chosen per
// pixel.
template <typename Match> QImage binarize(const QImage &view, Match match, bool invert)
{
    QImage out(view.size(), QImage::Format_Grayscale8);
    if (out.isNull()) {
        return out;
    }
    const int w = view.width();
    const quint32 flip = invert ? 1u : 0u;
    for (int y = 0; y < view.height(); ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(view.constScanLine(y));
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < w; ++x) {
            dst[x] = static_cast<uchar>(0u - (match(src[x]) ^ flip));
        }
    }
    return out;
}

} // namespace

// Maximises the between-class variance w_b·w_f·(m_b−m_f)². Leading empty bins are skipped and the
// loop stops once the foreground is empty, so an image with a single grey level returns 0.
int otsu_threshold(const qint64 histogram[256], qint64 total)
{
    double sum_all = 0;
    for (int t = 0; t < 256; ++t) {
        sum_all += double(t) * double(histogram[t]);
    }
    qint64 w_b = 0;
    double sum_b = 0;
    double best = 0;
    int threshold = 0;
    for (int t = 0; t < 256; ++t) {
        w_b += histogram[t];
        if (w_b == 0) {
            continue;
        }
        const qint64 w_f = total - w_b;
        if (w_f == 0) {
            break;
        }
        sum_b += double(t) * double(histogram[t]);
        const double m_b = sum_b / double(w_b);
        const double m_f = (sum_all - sum_b) / double(w_f);
        const double v = double(w_b) * double(w_f) * (m_b - m_f) * (m_b - m_f);
        // Strict > keeps the first of equal scores: two pixels at 10 and two at 200 score 2·2·190²
        // for every t from 10 to 199, so 10 is returned and threshold_image maps 10 to 0 and 200
        // to 255.
        if (v > best) {
            best = v;
            threshold = t;
        }
    }
    return threshold;
}

QImage threshold_image(const QImage &image, int threshold, bool use_otsu)
{
    const QImage view = rgb_view(image);
    if (view.isNull()) {
        return QImage();
    }
    QImage grey(view.size(), QImage::Format_Grayscale8);
    if (grey.isNull()) {
        return grey;
    }
    const int w = view.width(), h = view.height();
    // Grey values are stored in the output and counted in the same pass; the second pass rewrites
    // them in place through the table.
    qint64 hist[256] = {};
    for (int y = 0; y < h; ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(view.constScanLine(y));
        uchar *dst = grey.scanLine(y);
        for (int x = 0; x < w; ++x) {
            dst[x] = static_cast<uchar>(luma(src[x]));
            ++hist[dst[x]];
        }
    }
    // A caller's threshold is not clamped: −1 makes everything 255, and 255 or more makes
    // everything 0.
    const int t = use_otsu ? otsu_threshold(hist, qint64(w) * h) : threshold;
    uchar lut[256];
    for (int v = 0; v < 256; ++v) {
        lut[v] = v > t ? 255 : 0;
    }
    for (int y = 0; y < h; ++y) {
        uchar *line = grey.scanLine(y);
        for (int x = 0; x < w; ++x) {
            line[x] = lut[line[x]];
        }
    }
    return grey;
}

QImage binarize_image_by_color(const QImage &image, int target_color, const RgbTolerance &tolerance,
                               bool invert)
{
    const QImage view = rgb_view(image);
    if (view.isNull()) {
        return QImage();
    }
    const ChannelRange range(target_color, tolerance);
    // A negative tolerance matches no pixel, so the result is all black, or all white when
    // inverted.
    if (range.empty()) {
        QImage out(view.size(), QImage::Format_Grayscale8);
        out.fill(invert ? 255 : 0);
        return out;
    }
    QImage out(view.size(), QImage::Format_Grayscale8);
    if (out.isNull()) {
        return out;
    }
    const int w = view.width();
    const quint32 flip = invert ? 1u : 0u;
    constexpr int BLOCK = ChannelRange::BLOCK;
    for (int y = 0; y < view.height(); ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(view.constScanLine(y));
        uchar *dst = out.scanLine(y);
        // Whole 64-pixel blocks go through mark_block; the loop after it handles the remaining
        // width % 64 pixels one by one.
        int x = 0;
        for (; x + BLOCK <= w; x += BLOCK) {
            range.mark_block(src + x, dst + x, flip);
        }
        for (; x < w; ++x) {
            dst[x] = static_cast<uchar>(0u - (range.match(src[x]) ^ flip));
        }
    }
    return out;
}

QImage binarize_image_by_similarity(const QImage &image, int target_color, double similarity,
                                    ColorSimilarityAlgorithm algorithm, bool invert)
{
    const QImage view = rgb_view(image);
    if (view.isNull()) {
        return QImage();
    }
    // Alpha is stripped from the target, and from each pixel in the lambdas, so neither affects
    // the score.
    const int target = target_color & 0xFFFFFF;
    switch (algorithm) {
    case ColorSimilarityAlgorithm::MANHATTAN:
        return binarize(
            view,
            [=](quint32 p) {
                // The integer score is compared with the double threshold, so a similarity of 90.5
                // needs a score of 91.
                return quint32(compare_color_manhattan(int(p & 0xFFFFFF), target) >= similarity);
            },
            invert);
    case ColorSimilarityAlgorithm::EUCLIDEAN:
        return binarize(
            view,
            [=](quint32 p) {
                return quint32(compare_color_euclidean(int(p & 0xFFFFFF), target) >= similarity);
            },
            invert);
    default:
        return binarize(
            view,
            [=](quint32 p) {
                return quint32(compare_color_vyk(int(p & 0xFFFFFF), target) >= similarity);
            },
            invert);
    }
}

} // namespace image_ops
