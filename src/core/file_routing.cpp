/*
 * Decides which module a file path goes to by its extension, and makes outside paths absolute. The
 * three routing functions differ in which extensions they accept and in how they treat the rest.
 * The command line and drops return Unsupported for unknown files, a hand-off returns Lua for
 * them, and only drops take .gif. Matching ignores the path's case because both helpers lower-case
 * it before comparing.
 */
#include "core/file_routing.h"

#include "core/node_tree/node_snapshot.h"

#include <QFileInfo>
#include <QStringList>

namespace {

bool has_suffix(const QString &path, const QStringList &suffixes)
{
    // Only the path is lower-cased, so every suffix passed in must already be lower case;
    // "photo.PNG" matches ".png".
    const QString lower = path.toLower();
    for (const QString &s : suffixes)
        if (lower.endsWith(s))
            return true;
    return false;
}

const QStringList &picker_images()
{
    static const QStringList list{QStringLiteral(".png"), QStringLiteral(".jpg"),
                                  QStringLiteral(".jpeg"), QStringLiteral(".bmp")};
    return list;
}

} // namespace

namespace file_routing {

FileKind for_command_line(const QString &path)
{
    if (has_suffix(path, picker_images()))
        return FileKind::Image;
    if (has_suffix(path, {QStringLiteral(".lua")}))
        return FileKind::Lua;
    if (has_suffix(path, {node_snapshot::SUFFIX}))
        return FileKind::Snapshot;
    return FileKind::Unsupported;
}

FileKind for_hand_off(const QString &path)
{
    if (has_suffix(path, picker_images()))
        return FileKind::Image;
    // Anything that is neither an image nor a snapshot, even a name with no extension, is returned
    // as Lua.
    return has_suffix(path, {node_snapshot::SUFFIX}) ? FileKind::Snapshot : FileKind::Lua;
}

FileKind for_drop(const QString &path)
{
    // Unlike has_suffix this compares only the last extension, and a name without one gives an
    // empty text that ends as Unsupported.
    const QString ext = lower_extension(path);
    if (picker_images().contains(ext) || ext == QLatin1String(".gif"))
        return FileKind::Image;
    if (ext == QLatin1String(".lua"))
        return FileKind::Lua;
    if (ext == node_snapshot::SUFFIX)
        return FileKind::Snapshot;
    return FileKind::Unsupported;
}

QString absolute_path(const QString &path)
{
    // Empty input is passed through unchanged rather than being resolved.
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

QStringList absolute_paths(const QStringList &paths)
{
    QStringList out;
    out.reserve(paths.size());
    for (const QString &path : paths)
        out << absolute_path(path);
    return out;
}

QString lower_extension(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    // QFileInfo::suffix is the text after the last dot of the file name, so "shot.final.PNG" gives
    // ".png".
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.toLower();
}

} // namespace file_routing
