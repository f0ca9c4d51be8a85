#pragma once

namespace image_ops {

// Largest accepted difference per channel, bounds included.
struct RgbTolerance
{
    int r = 0;
    int g = 0;
    int b = 0;
};

} // namespace image_ops
