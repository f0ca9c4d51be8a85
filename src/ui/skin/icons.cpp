#include "ui/skin/icons.h"

#include "core/app_paths.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Names come from code, but a path that climbs out of the icons folder is never followed.
bool is_safe_name(const QString &file_name)
{
    return !file_name.isEmpty() && !file_name.startsWith(QLatin1Char('/')) &&
           !file_name.contains(QLatin1String("..")) && !file_name.contains(QLatin1Char('\\'));
}

// The shipped kinds are recognised by their first bytes; asking QImageReader instead loads
// every image plugin, which cost a noticeable part of the start-up.
bool looks_decodable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(1024);
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return head.startsWith("\x89PNG\r\n\x1a\n") && file.size() > 8 + 25;
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return head.contains("<svg");
    file.close();
    return QImageReader(path).canRead();
}

} // namespace

bool has_icon(const QString &file_name)
{
    return is_safe_name(file_name) && !app_paths::icon_path(file_name).isEmpty();
}

QIcon load_icon(const QString &file_name)
{
    if (!is_safe_name(file_name))
        return {};
    const QString path = app_paths::icon_path(file_name);
    if (path.isEmpty())
        return {};
    // QIcon accepts any path and only fails when painted; check the file decodes first.
    if (!looks_decodable(path))
        return {};
    // A vector twin beside a PNG is drawn at the size asked for instead of decoding the PNG.
    if (path.endsWith(QLatin1String(".png"))) {
        const QString twin = path.chopped(4) + QStringLiteral(".svg");
        if (QFileInfo(twin).isReadable()) {
            QIcon vector(twin);
            if (!vector.isNull())
                return vector;
        }
    }
    return QIcon(path);
}
