/*
 * Creates, renames and removes explorer entries. Each operation first checks the name with
 * name_error, then checks for an existing entry with entry_exists, which also counts dangling
 * links, so nothing is overwritten. Results are error texts, empty on success.
 */
#include "core/workspace/file_operations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A dangling link exists too, as far as taking its name goes.
bool entry_exists(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links, so a link to nothing reads as absent; isSymLink still reports it.
    return info.exists() || info.isSymLink();
}

bool has_separator(const QString &name)
{
#if defined(Q_OS_WIN)
    // Windows also accepts a backslash as a separator.
    if (name.contains(QLatin1Char('\\')))
        return true;
#endif
    return name.contains(QLatin1Char('/'));
}

} // namespace

namespace file_operations {

QString name_error(const QString &name)
{
    if (has_separator(name))
        return QStringLiteral("名称不能包含路径分隔符");
    // "   " fails through trimmed(); "." and ".." would name the folder itself or its parent.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("无效的名称 '%1'").arg(name);
    return QString();
}

QString create_file(const QString &folder, const QString &name)
{
    if (const QString error = name_error(name); !error.isEmpty())
        return error;
    const QString path = QDir(folder).filePath(name);
    if (entry_exists(path))
        return QStringLiteral("%1 已存在").arg(path);
    QFile file(path);
    // NewOnly refuses an entry made meanwhile instead of truncating it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return file.errorString();
    file.close();
    return QString();
}

QString create_folder(const QString &folder, const QString &name)
{
    if (const QString error = name_error(name); !error.isEmpty())
        return error;
    const QString path = QDir(folder).filePath(name);
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder also counts as already done.
    if (info.isDir())
        return QString();
    if (entry_exists(path))
        return QStringLiteral("%1 已存在且不是文件夹").arg(path);
    // mkdir makes one level only; a missing parent makes it fail.
    if (!QDir(folder).mkdir(name))
        return QStringLiteral("无法创建 %1").arg(path);
    return QString();
}

QString rename_entry(const QString &path, const QString &new_name)
{
    if (const QString error = name_error(new_name); !error.isEmpty())
        return error;
    const QFileInfo info(path);
    // The target sits in the source's own folder, so a rename never moves the entry elsewhere.
    const QString target = info.dir().filePath(new_name);
    if (entry_exists(target))
        return QStringLiteral("%1 已存在").arg(target);
    // Checked above: a plain rename would replace a file or an empty folder of that name.
    if (!QDir().rename(path, target))
        return QStringLiteral("无法将 %1 重命名为 %2").arg(path, new_name);
    return QString();
}

QString remove_entry(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QStringLiteral("%1 不存在").arg(path);
    // A link to a folder fails this test and is removed below as a plain link.
    if (info.isDir() && !info.isSymLink()) {
        // removeRecursively unlinks links inside the folder without following them.
        if (!QDir(path).removeRecursively())
            return QStringLiteral("无法删除 %1 中的全部内容").arg(path);
        return QString();
    }
    QFile file(path);
    if (!file.remove())
        return file.errorString();
    return QString();
}

} // namespace file_operations
