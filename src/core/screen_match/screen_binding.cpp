/*
 * Supplies a screen module with its current pixels and its decoded templates. With no source,
 * grid() returns the grid of the bound image. With a source set, grid() asks the source on every
 * call and rebuilds the grid only when the image's cache key changes. template_for() tells
 * hexadecimal text from a path, decodes either one and confines paths to the template root. It
 * keeps up to TEMPLATE_CACHE_ENTRIES small templates, keyed by the raw argument, and drops the
 * least recently used one first.
 */
#include "core/screen_match/screen_binding.h"

#include "core/screen_match/screenshot_files.h"

#include <QDir>
#include <QFileInfo>

namespace screen_match {

namespace {

// Text shorter than 16 characters, of odd length, or with any non-hex character is taken as a
// path, so a short name such as "ab12" is read as a file.
bool is_hex_text(const QByteArray &text)
{
    if (text.size() < 16 || text.size() % 2 != 0)
        return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

} // namespace

const PixelGrid &ScreenBinding::grid()
{
    if (m_source) {
        const QImage image = m_source();
        if (image.isNull()) {
            m_grid = PixelGrid();
            m_source_key = 0;
        } else if (image.cacheKey() != m_source_key || m_grid.is_null()) {
            m_grid = PixelGrid(image);
            m_source_key = image.cacheKey();
        }
    }
    return m_grid;
}

PixelGrid ScreenBinding::template_for(const QByteArray &argument, QString *name, QString *error)
{
    // The key is the untrimmed argument, so " a.png" and "a.png" are separate entries.
    auto cached = m_templates.find(argument);
    if (cached != m_templates.end()) {
        // Each use takes a fresh counter value, so the entry with the smallest used value is the
        // least recently used one.
        cached->used = ++m_use_counter;
        *name = cached->name;
        return cached->grid;
    }
    const QByteArray text = argument.trimmed();
    DecodedImage decoded;
    if (is_hex_text(text)) {
        *name = QStringLiteral("十六进制图像");
        decoded = decode_image(QByteArray::fromHex(text));
        if (!decoded.error.isEmpty()) {
            *error = QStringLiteral("模板图像无法读取: %1").arg(decoded.error);
            return {};
        }
    } else {
        const QString path = QString::fromUtf8(argument);
        *name = path;
        if (m_template_root.isEmpty()) {
            *error = QStringLiteral("只有在测试文件夹时才能用路径指定模板: %1").arg(path);
            return {};
        }
        // Both the root and the target are canonicalised, which resolves ".." and symbolic links.
        // A missing file gives an empty canonical path.
        const QString root = QDir(m_template_root).canonicalPath();
        const QString resolved = QFileInfo(QDir(root).filePath(path)).canonicalFilePath();
        if (root.isEmpty() || resolved.isEmpty()) {
            *error = QStringLiteral("模板文件不存在: %1").arg(path);
            return {};
        }
        // The trailing "/" keeps a sibling folder such as "root-other" from passing the prefix
        // test, and it also refuses the root itself.
        if (!resolved.startsWith(root + QLatin1Char('/'))) {
            *error = QStringLiteral("模板必须在测试文件夹之内: %1").arg(path);
            return {};
        }
        decoded = load_image_file(resolved);
        if (!decoded.error.isEmpty()) {
            *error = QStringLiteral("模板 %1 无法读取: %2").arg(path, decoded.error);
            return {};
        }
    }
    const PixelGrid grid(decoded.image);
    // Large templates are returned without being cached, so each use decodes them again.
    if (qint64(grid.width()) * grid.height() > MAX_CACHED_TEMPLATE_PIXELS)
        return grid;
    if (m_templates.size() >= TEMPLATE_CACHE_ENTRIES) {
        auto oldest = m_templates.begin();
        for (auto it = m_templates.begin(); it != m_templates.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        // A linear scan over at most TEMPLATE_CACHE_ENTRIES entries finds the least recently used
        // one.
        m_templates.erase(oldest);
    }
    m_templates.insert(argument, Cached{grid, *name, ++m_use_counter});
    return grid;
}

} // namespace screen_match
