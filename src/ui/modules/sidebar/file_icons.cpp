/*
 * Maps file names to shared icons. icon_file_for looks the lower-cased extension up in a fixed
 * table and falls back to file.svg; icon_for and folder_icon then go through a cache keyed by the
 * icon's full path. The first request for a file finds it through app_paths, draws the SVG into a
 * 16-pixel pixmap at the screen's pixel ratio and keeps the result, or keeps a null icon when the
 * file is not found.
 */
#include "ui/modules/sidebar/file_icons.h"

#include "core/app_paths.h"
#include "core/file_routing.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {

const QString FALLBACK = QStringLiteral("file.svg");
constexpr int ICON_SIZE = 16;

const QHash<QString, QString> &icon_files()
{
    // Built once, on the first call. Keys carry the leading dot, so lookups match only extensions
    // given in that form.
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        const auto add = [&m](std::initializer_list<const char *> exts, const char *file) {
            for (const char *ext : exts)
                m.insert(QLatin1String(ext), QLatin1String(file));
        };
        add({".lua"}, "lua.svg");
        add({".js", ".ts"}, "javascript.svg");
        add({".json"}, "json.svg");
        add({".xml", ".txt", ".log"}, "text.svg");
        add({".html", ".htm"}, "html.svg");
        add({".css"}, "css.svg");
        add({".md"}, "markdown.svg");
        add({".sh", ".bat", ".bash", ".zsh"}, "shell.svg");
        add({".png", ".jpg", ".jpeg", ".gif", ".bmp", ".svg", ".webp"}, "image.svg");
        add({".zip", ".tar", ".gz", ".rar", ".7z"}, "archive.svg");
        add({".py"}, "python.svg");
        return m;
    }();
    return map;
}

QIcon render(const QString &path)
{
    QSvgRenderer renderer(path);
    // When the renderer cannot read the file, QIcon is left to load it by itself.
    if (!renderer.isValid())
        return QIcon(path);
    // Without a QGuiApplication the ratio is 1. At a ratio of 2 the pixmap holds 32 × 32 pixels
    // but reports 16 × 16 once setDevicePixelRatio is applied.
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(ICON_SIZE, ICON_SIZE) * ratio);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that painting ends before the pixmap is used.
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}

// Keyed by the full path, so a test that points the program at another tree gets its icons; a
// missing file is remembered as a null icon.
QIcon cached(const QString &file_name)
{
    static QHash<QString, QIcon> cache;
    const QString key = app_paths::icons_dir() + QStringLiteral("/file_icons/") + file_name;
    auto it = cache.constFind(key);
    if (it == cache.constEnd()) {
        const QString path = app_paths::icon_path(QStringLiteral("file_icons/") + file_name);
        it = cache.insert(key, path.isEmpty() ? QIcon() : render(path));
    }
    return *it;
}

} // namespace

namespace file_icons {

QString icon_file_for(const QString &file_name)
{
    return icon_files().value(file_routing::lower_extension(file_name), FALLBACK);
}

QIcon icon_for(const QString &file_name)
{
    const QIcon icon = cached(icon_file_for(file_name));
    // A null icon means the mapped SVG was not found, so the fallback is tried instead; it may be
    // null too.
    return icon.isNull() ? cached(FALLBACK) : icon;
}

QIcon folder_icon()
{
    return cached(QStringLiteral("folder.svg"));
}

} // namespace file_icons
