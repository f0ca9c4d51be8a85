/*
 * Finds where a template image fits best inside an image or a region of it, using a matcher
 * function from a separately loaded module. find_image first rejects missing images and templates
 * of a single colour. It then clamps the region to the image and answers an empty hit when the
 * template cannot fit. Only after that does it load the module and call it on the region in place,
 * passing a pointer to the region's top-left pixel and the image's row stride. The matcher's
 * position is turned back into image coordinates, and its score is turned into a percentage.
 */
#include "core/screen_match/template_search.h"

#include "core/app_paths.h"
#include "core/screen_match/template_match_api.h"

#include <QLibrary>

#include <algorithm>
#include <mutex>

namespace screen_match {

namespace {

// The matcher lives in a module of its own, loaded on the first image search: the correlation
// library it links is large, and the program should not pay for loading it at every start.
struct Matcher
{
    qrv_match_template_fn fn = nullptr;
    QString error;
};

const Matcher &matcher()
{
    // The matcher and its error are static, so a failed load is remembered and every later search
    // reports the same error without loading again.
    static Matcher m;
    static std::once_flag once;
    // call_once loads the module a single time, even when two searches start together.
    std::call_once(once, [] {
        const QString path = app_paths::plugins_dir() + QStringLiteral("/") +
                             QString::fromLatin1(QRV_TEMPLATE_MATCH_MODULE);
        // The library is never unloaded, so the resolved function pointer stays valid.
        auto *library = new QLibrary(path); // kept for the life of the process
        if (!library->load()) {
            m.error = QStringLiteral("找图模块无法加载: %1").arg(library->errorString());
            return;
        }
        m.fn = reinterpret_cast<qrv_match_template_fn>(
            library->resolve(QRV_TEMPLATE_MATCH_SYMBOL));
        if (!m.fn)
            m.error = QStringLiteral("找图模块不完整: %1").arg(path);
    });
    return m;
}

bool one_colour(const PixelGrid &templ)
{
    // Only the low 24 bits are compared, so pixels that differ only in the top byte still count as
    // one colour.
    const quint32 first = templ.at(0, 0) & 0xFFFFFFu;
    for (int y = 0; y < templ.height(); ++y) {
        const quint32 *row = templ.row(y);
        for (int x = 0; x < templ.width(); ++x) {
            if ((row[x] & 0xFFFFFFu) != first)
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<TemplateHit> find_image(const PixelGrid &image, const PixelGrid &templ,
                                      const std::optional<Region> &region, QString *error)
{
    if (templ.is_null() || image.is_null()) {
        *error = QStringLiteral("没有图像可找");
        return std::nullopt;
    }
    if (one_colour(templ)) {
        *error = QStringLiteral("模板图像只有一种颜色，无法做相关匹配（请改用 find_color）");
        return std::nullopt;
    }
    // The region's corners may come in either order. For example, (50,10)-(20,40) on a 100×100
    // image gives x 20..50 and y 10..40, so w = h = 31. A region wholly outside the image gives w
    // or h of zero or less.
    int x0 = 0, y0 = 0, x1 = image.width() - 1, y1 = image.height() - 1;
    if (region) {
        x0 = std::max(x0, std::min(region->x1, region->x2));
        x1 = std::min(x1, std::max(region->x1, region->x2));
        y0 = std::max(y0, std::min(region->y1, region->y2));
        y1 = std::min(y1, std::max(region->y1, region->y2));
    }
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // When the template does not fit, the result is a hit at NOT_FOUND with score 0, not an error.
    // This test comes before matcher(), so such a search never loads the module.
    if (w < templ.width() || h < templ.height())
        return TemplateHit{};
    const Matcher &m = matcher();
    if (!m.fn) {
        *error = m.error;
        return std::nullopt;
    }
    // The pixels are not copied: the matcher steps from the region's first pixel by the full image
    // stride, one row at a time.
    const auto *origin = reinterpret_cast<const unsigned char *>(image.row(y0) + x0);
    int bx = 0, by = 0;
    double score = 0;
    const int rc = m.fn(origin, w, h, static_cast<long long>(image.stride()),
                        reinterpret_cast<const unsigned char *>(templ.row(0)), templ.width(),
                        templ.height(), static_cast<long long>(templ.stride()), &bx, &by, &score);
    if (rc != 0) {
        *error = QStringLiteral("找图失败 (代码 %1)").arg(rc);
        return std::nullopt;
    }
    // The matcher's bx and by are relative to the region, so x0 and y0 are added back. The score
    // is scaled by 100.
    return TemplateHit{QPoint(x0 + bx, y0 + by), score * 100.0};
}

} // namespace screen_match
