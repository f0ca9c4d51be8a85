/*
 * Builds a timestamped file name for a screenshot and writes its bytes into a folder through
 * QSaveFile.
 */
#include "core/screenshot_file.h"

#include <QDir>
#include <QSaveFile>

namespace screenshot_file {

QString file_name(const QDateTime &time)
{
    return QStringLiteral("IMG_") + time.toString(QStringLiteral("yyyyMMddHHmmss")) +
           QStringLiteral(".png");
}

Saved save(const QByteArray &bytes, const QString &folder, const QDateTime &time)
{
    Saved saved;
    if (!QDir().mkpath(folder)) {
        saved.error = QStringLiteral("无法创建文件夹 %1").arg(folder);
        return saved;
    }
    // The path is set before writing, so a caller sees which file was meant even when the write
    // fails.
    saved.path = QDir(folder).filePath(file_name(time));
    QSaveFile file(saved.path);
    // A short write counts as a failure. Commit runs only after a full write, and an uncommitted
    // QSaveFile leaves the target untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        saved.error = file.errorString();
    return saved;
}

} // namespace screenshot_file
