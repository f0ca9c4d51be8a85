/*
 * Resizes 32-bit images in two separable passes. make_taps computes, for each output column or
 * row, the first contributing source index and its normalised Lanczos weights. resample applies
 * the column taps to every source row, writing a float buffer of out_width by in_h pixels, then
 * applies the row taps down that buffer into the output. Shrinking widens the kernel by the size
 * ratio, while enlarging keeps it at three lobes. Channels are rounded and clamped on the way out,
 * so overshoot from the negative lobes cannot wrap around.
 */
#include "core/image_ops/lanczos_resampler.h"

#include <algorithm>
#include <cmath>

namespace image_ops {

namespace {

constexpr double LOBES = 3.0;

// Normalised sinc; x == 0 is special-cased to 1 so the division never sees zero.
double sinc(double x)
{
    if (x == 0.0) {
        return 1.0;
    }
    const double px = M_PI * x;
    return std::sin(px) / px;
}

double lanczos(double x)
{
    return (x > -LOBES && x < LOBES) ? sinc(x) * sinc(x / LOBES) : 0.0;
}

inline quint32 channel(float v, float limit)
{
    return static_cast<quint32>(std::clamp(std::lround(v), 0L, static_cast<long>(limit)));
}

} // namespace

std::vector<LanczosResampler::Taps> LanczosResampler::make_taps(int in_size, int out_size)
{
    // Example, shrinking 100 to 50: ratio 2, filter_scale 2, support 6. Output 0 centres at source
    // 1.0, first = max(0, floor(-4.5)) = 0 and last = min(100, floor(7.5)) = 7, so sources 0..6
    // are weighed at lanczos((k + 0.5 - 1) / 2). Enlarging 10 to 20 keeps filter_scale 1 and
    // support 3.
    const double ratio = double(in_size) / double(out_size);
    const double filter_scale = std::max(ratio, 1.0);
    const double support = LOBES * filter_scale;
    std::vector<Taps> taps(out_size);
    for (int i = 0; i < out_size; ++i) {
        const double center = (i + 0.5) * ratio;
        const int first = std::max(0, int(std::floor(center - support + 0.5)));
        const int last = std::min(in_size, int(std::floor(center + support + 0.5)));
        Taps &t = taps[i];
        t.first = first;
        double total = 0;
        std::vector<double> w;
        for (int k = first; k < last; ++k) {
            const double v = lanczos((k + 0.5 - center) / filter_scale);
            w.push_back(v);
            total += v;
        }
        // No source index fell in range, so the pixel under the centre is taken with weight 1.
        if (w.empty()) {
            t.first = std::clamp(int(center), 0, in_size - 1);
            w.push_back(1.0);
            total = 1.0;
        }
        t.weights.reserve(w.size());
        for (double v : w) {
            // Weights are divided by their sum so a flat area keeps its value; a zero sum yields
            // all-zero weights instead of a division by zero.
            t.weights.push_back(float(total != 0.0 ? v / total : 0.0));
        }
    }
    return taps;
}

QImage LanczosResampler::resample(const QImage &image, int out_width, int out_height)
{
    const int in_w = image.width(), in_h = image.height();
    // Only the premultiplied format carries alpha here; RGB32 output gets alpha 255 on every
    // pixel.
    const bool alpha = image.format() == QImage::Format_ARGB32_Premultiplied;
    const auto h_taps = make_taps(in_w, out_width);
    const auto v_taps = make_taps(in_h, out_height);

    // Horizontal pass into floats (a, r, g, b per pixel), then vertical into the result.
    std::vector<float> mid(size_t(out_width) * size_t(in_h) * 4);
    for (int y = 0; y < in_h; ++y) {
        const auto *src = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        float *row = mid.data() + size_t(y) * out_width * 4;
        for (int x = 0; x < out_width; ++x) {
            const Taps &t = h_taps[x];
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const quint32 p = src[t.first + int(k)];
                const float w = t.weights[k];
                a += w * float(p >> 24);
                r += w * float((p >> 16) & 0xFF);
                g += w * float((p >> 8) & 0xFF);
                b += w * float(p & 0xFF);
            }
            row[x * 4] = a;
            row[x * 4 + 1] = r;
            row[x * 4 + 2] = g;
            row[x * 4 + 3] = b;
        }
    }

    QImage out(out_width, out_height, image.format());
    // A failed allocation of the output returns the null image after the horizontal pass has
    // already run.
    if (out.isNull()) {
        return out;
    }
    std::vector<float> acc(size_t(out_width) * 4);
    for (int y = 0; y < out_height; ++y) {
        const Taps &t = v_taps[y];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < t.weights.size(); ++k) {
            const float w = t.weights[k];
            const float *row = mid.data() + size_t(t.first + int(k)) * out_width * 4;
            for (int i = 0; i < out_width * 4; ++i) {
                acc[i] += w * row[i];
            }
        }
        auto *dst = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < out_width; ++x) {
            const float *px = acc.data() + x * 4;
            const quint32 a = alpha ? channel(px[0], 255.0f) : 255u;
            // Premultiplied colour can never exceed its alpha.
            const float limit = float(a);
            dst[x] = (a << 24) | (channel(px[1], limit) << 16) | (channel(px[2], limit) << 8) |
                     channel(px[3], limit);
        }
    }
    return out;
}

} // namespace image_ops
