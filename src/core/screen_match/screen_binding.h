#pragma once

#include "core/screen_match/pixel_grid.h"
#include "core/screen_match/screen_call.h"

#include <QHash>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace screen_match {

// What the screen module of one Lua state reads: the current image, the folder whose files a
// check may name as templates, decoded templates kept between runs, and an optional trace.
class ScreenBinding
{
public:
    // Decoded templates kept per binding; the oldest goes first.
    static constexpr int TEMPLATE_CACHE_ENTRIES = 16;
    // Larger templates are decoded for each use instead, so the cache stays small.
    static constexpr qint64 MAX_CACHED_TEMPLATE_PIXELS = 1024 * 1024;

    void bind(const QImage &image) { m_grid = PixelGrid(image); }
    void unbind() { m_grid = PixelGrid(); }
    // Takes the image from `source` at every call instead, as a device reads its live screen;
    // the source (which must be safe to call from the check's thread) answers the same image
    // object while the screen is unchanged.
    void set_source(std::function<QImage()> source) { m_source = std::move(source); }
    const PixelGrid &grid();

    // Template paths resolve inside this folder only; empty: no paths are accepted.
    void set_template_root(const QString &dir) { m_template_root = dir; }
    QString template_root() const { return m_template_root; }

    void set_trace(ScreenTrace *trace) { m_trace = trace; }
    ScreenTrace *trace() const { return m_trace; }

    // The template named by a find_image argument: hexadecimal PNG/JPEG text, or a path inside
    // the template root. A null grid and `error` set when it cannot be had.
    PixelGrid template_for(const QByteArray &argument, QString *name, QString *error);

private:
    PixelGrid m_grid;
    std::function<QImage()> m_source;
    qint64 m_source_key = 0;
    QString m_template_root;
    ScreenTrace *m_trace = nullptr;
    struct Cached
    {
        PixelGrid grid;
        QString name;
        quint64 used = 0;
    };
    QHash<QByteArray, Cached> m_templates;
    quint64 m_use_counter = 0;
};

} // namespace screen_match
