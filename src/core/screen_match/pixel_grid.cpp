#include "core/screen_match/pixel_grid.h"

#include "core/image_ops/rgb_view.h"

namespace screen_match {

// rgb_view gives the 32-bit view that at() reads; a null view leaves every size zero, so
// contains() is always false.
PixelGrid::PixelGrid(const QImage &image) : m_image(image_ops::rgb_view(image))
{
    if (m_image.isNull())
        return;
    m_bits = m_image.constBits();
    m_stride = m_image.bytesPerLine();
    m_width = m_image.width();
    m_height = m_image.height();
}

} // namespace screen_match
