#pragma once

#include <QImage>

#include <vector>

namespace image_ops {

// Separable Lanczos (a = 3) resampling of 32-bit images; shrinking widens the kernel so that
// every source pixel contributes (no aliasing).
class LanczosResampler
{
public:
    // `image` is RGB32 or ARGB32_Premultiplied; the result has the same format.
    static QImage resample(const QImage &image, int out_width, int out_height);

private:
    struct Taps
    {
        int first = 0;
        std::vector<float> weights;
    };
    static std::vector<Taps> make_taps(int in_size, int out_size);
};

} // namespace image_ops
