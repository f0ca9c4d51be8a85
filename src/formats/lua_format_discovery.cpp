#include "formats/lua_format_discovery.h"

#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/lua/lua_script_runtime.h"
#include "formats/lua_custom_format.h"

#include <QDir>
#include <QLoggingCategory>

#include <algorithm>
#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcLuaDiscovery, "qrv.formats.lua")

using FormatPtr = FormatManager::FormatPtr;

// The *.lua entries directly in `dir`, by name. Without QDir::System, FIFOs and devices never
// reach the Lua loader, which would block on them.
QFileInfoList script_files(const QDir &dir, QDir::Filters extra = {})
{
    QFileInfoList scripts;
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | extra, QDir::Name))
        if (file.fileName().endsWith(QLatin1String(".lua")))
            scripts.append(file);
    return scripts;
}

std::shared_ptr<LuaCustomFormat> make_format(const QString &path, LuaScriptRuntime &runtime)
{
    try {
        return std::make_shared<LuaCustomFormat>(path, runtime);
    } catch (const std::exception &e) {
        const QString reason = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
        qCWarning(lcLuaDiscovery).noquote()
            << QStringLiteral("[load_lua_formats] 加载失败 ") + reason;
        app_log(LogLevel::Error, QStringLiteral("加载格式失败 ") + reason);
    }
    return nullptr;
}

// A script that failed to run has already told the log panel why; the other reasons go there too.
void skip_user_script(const QString &path, const QString &why, bool tell_user)
{
    const QString text = QStringLiteral("跳过用户格式 ") + path + QStringLiteral(": ") + why;
    qCWarning(lcLuaDiscovery).noquote() << QStringLiteral("[load_lua_formats] ") + text;
    if (tell_user)
        app_log(LogLevel::Warn, text);
}

// A user's script stands only when it runs to a table; otherwise it is skipped, so a broken
// copy never hides the shipped format of the same file name.
std::shared_ptr<LuaCustomFormat> make_user_format(const QFileInfo &file, LuaScriptRuntime &runtime)
{
    const QString path = file.filePath();
    if (!file.isReadable()) {
        skip_user_script(path, QStringLiteral("无法读取"), true);
        return nullptr;
    }
    auto format = make_format(path, runtime);
    if (format && !format->load_error().isEmpty()) {
        skip_user_script(path, format->load_error(), false);
        return nullptr;
    }
    return format;
}

// The user's scripts by file name; none when the folder is missing, unreadable or the shipped
// folder itself.
QFileInfoList user_script_files(const QString &user_folder, const QString &shipped_folder)
{
    if (user_folder.isEmpty())
        return {};
    const QFileInfo folder(user_folder);
    if (!folder.isDir())
        return {};
    if (folder.canonicalFilePath() == QFileInfo(shipped_folder).canonicalFilePath())
        return {};
    if (!folder.isReadable() || !folder.isExecutable()) {
        const QString text = QStringLiteral("用户格式文件夹无法读取: ") + user_folder;
        qCWarning(lcLuaDiscovery).noquote() << QStringLiteral("[load_lua_formats] ") + text;
        app_log(LogLevel::Warn, text);
        return {};
    }
    return script_files(QDir(user_folder));
}

void retain(QList<FormatPtr> &formats, const std::shared_ptr<LuaCustomFormat> &format)
{
    if (format && !format->name().isEmpty())
        formats.append(format);
}

} // namespace

namespace lua_format_discovery {

QString formats_dir()
{
    return app_paths::scripts_dir() + QStringLiteral("/colorpicker/customformats");
}

QString user_formats_dir()
{
    const QString scripts = app_paths::user_scripts_dir();
    return scripts.isEmpty() ? QString() : scripts + QStringLiteral("/colorpicker/customformats");
}

QList<FormatPtr> discover(const QString &folder, LuaScriptRuntime &runtime)
{
    return discover(folder, QString(), runtime);
}

QList<FormatPtr> discover(const QString &folder, const QString &user_folder,
                          LuaScriptRuntime &runtime)
{
    QList<FormatPtr> formats;
    QFileInfoList user_files = user_script_files(user_folder, folder);
    const QDir dir(folder);
    // Sorted by name so the chooser's order (and the fallback current format) does not depend
    // on the file system.
    const QFileInfoList shipped =
        dir.exists() ? script_files(dir, QDir::Readable) : QFileInfoList();
    for (const QFileInfo &file : shipped) {
        const auto same_name =
            std::find_if(user_files.begin(), user_files.end(),
                         [&](const QFileInfo &user) { return user.fileName() == file.fileName(); });
        if (same_name != user_files.end()) {
            const QFileInfo user = *same_name;
            user_files.erase(same_name);
            if (auto format = make_user_format(user, runtime)) {
                retain(formats, format);
                continue;
            }
        }
        retain(formats, make_format(file.filePath(), runtime));
    }
    for (const QFileInfo &user : user_files)
        retain(formats, make_user_format(user, runtime));
    return formats;
}

QList<FormatPtr> discover()
{
    return discover(formats_dir(), user_formats_dir(), get_lua_runtime());
}

void install()
{
    FormatManager::set_discovery([] { return discover(); });
}

} // namespace lua_format_discovery
