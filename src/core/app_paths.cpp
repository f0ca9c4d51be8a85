/*
 * Finds the program's data, plugin and user folders from where the executable lives. base_dir
 * prefers an override set by set_base_dir, then a data folder worked out once from the program
 * folder, then the current folder when no application object exists. Every named data subfolder is
 * built on base_dir. Plugins are found separately and ignore the override.
 */
#include "core/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef QRV_DATA_FROM_PROGRAM
// Both are relative to the program folder, and they apply only when the build defines no value of
// its own.
#define QRV_DATA_FROM_PROGRAM "../share/qrvcolorpicker"
#endif
#ifndef QRV_PLUGINS_FROM_PROGRAM
#define QRV_PLUGINS_FROM_PROGRAM "../lib/qrvcolorpicker/plugins"
#endif

namespace {
QString &override_dir()
{
    static QString dir;
    return dir;
}

} // namespace

namespace app_paths {

QString data_dir_for(const QString &program_dir)
{
    // The build tree lays the folders out beside the program.
    if (QFileInfo(program_dir + QStringLiteral("/scripts")).isDir())
        return program_dir;
    const QString installed =
        QDir::cleanPath(program_dir + QLatin1Char('/') + QStringLiteral(QRV_DATA_FROM_PROGRAM));
    // When neither layout is found, the program folder is returned, so callers still get a path.
    return QFileInfo(installed).isDir() ? installed : program_dir;
}

QString plugins_dir_for(const QString &program_dir)
{
    const QString beside = program_dir + QStringLiteral("/plugins");
    if (QFileInfo(beside).isDir())
        return beside;
    // Unlike data_dir_for, this returns the installed path even when that folder does not exist.
    return QDir::cleanPath(program_dir + QLatin1Char('/') +
                           QStringLiteral(QRV_PLUGINS_FROM_PROGRAM));
}

QString plugins_dir()
{
    // Without an application object, the current folder takes the place of the program folder.
    const QString program_dir = QCoreApplication::instance()
                                    ? QCoreApplication::applicationDirPath()
                                    : QDir::currentPath();
    return plugins_dir_for(program_dir);
}

QString base_dir()
{
    if (!override_dir().isEmpty())
        return override_dir();
    if (QCoreApplication::instance()) {
        // The program does not move while it runs.
        static const QString resolved = data_dir_for(QCoreApplication::applicationDirPath());
        return resolved;
    }
    return QDir::currentPath();
}

void set_base_dir(const QString &path)
{
    override_dir() = path;
}

QString scripts_dir()
{
    return base_dir() + QStringLiteral("/scripts");
}
QString editor_data_dir()
{
    return base_dir() + QStringLiteral("/data/editor");
}
QString assets_dir()
{
    return base_dir() + QStringLiteral("/assets");
}
QString icons_dir()
{
    return assets_dir() + QStringLiteral("/icons");
}
QString fonts_dir()
{
    return assets_dir() + QStringLiteral("/fonts");
}
QString docs_dir()
{
    return base_dir() + QStringLiteral("/docs");
}

QString user_data_dir()
{
    // The generic data folder rather than AppDataLocation, which would add the organisation.
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Empty when Qt names no data location, and user_scripts_dir is then empty too.
    return root.isEmpty() ? QString() : root + QStringLiteral("/QRVColorPicker");
}
QString user_scripts_dir()
{
    const QString data = user_data_dir();
    return data.isEmpty() ? QString() : data + QStringLiteral("/scripts");
}

QString icon_path(const QString &file_name)
{
    const QString path = icons_dir() + QLatin1Char('/') + file_name;
    const QFileInfo info(path);
    // A missing or unreadable icon file gives an empty path rather than one that would fail to
    // load.
    return info.isFile() && info.isReadable() ? path : QString();
}

} // namespace app_paths
