#pragma once

#include <QImage>

namespace image_ops {

// The image as 32-bit pixels whose low 24 bits are the unblended RGB colour: RGB32 and ARGB32
// are used as they are, anything else is converted once (palettes resolved, alpha kept apart so
// that it is dropped rather than blended). A null image stays null.
QImage rgb_view(const QImage &image);

} // namespace image_ops
