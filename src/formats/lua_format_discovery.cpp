#include "formats/lua_format_discovery.h"

#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/lua/lua_script_runtime.h"
#include "formats/lua_custom_format.h"

#include <QDir>
#include <QLoggingCategory>

#include <exception>

namespace {
Q_LOGGING_CATEGORY(lcLuaDiscovery, "qrv.formats.lua")
}

namespace lua_format_discovery {

QString formats_dir()
{
    return app_paths::scripts_dir() + QStringLiteral("/colorpicker/customformats");
}

QList<FormatManager::FormatPtr> discover(const QString &folder, LuaScriptRuntime &runtime)
{
    QList<FormatManager::FormatPtr> formats;
    const QDir dir(folder);
    if (!dir.exists())
        return formats;
    // Sorted by name so the chooser's order (and the fallback current format) does not depend
    // on the file system.
    const QFileInfoList files =
        dir.entryInfoList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::Name);
    for (const QFileInfo &file : files) {
        if (!file.fileName().endsWith(QLatin1String(".lua")))
            continue;
        const QString path = file.filePath();
        try {
            auto format = std::make_shared<LuaCustomFormat>(path, runtime);
            if (!format->name().isEmpty())
                formats.append(format);
        } catch (const std::exception &e) {
            const QString reason = path + QStringLiteral(": ") + QString::fromUtf8(e.what());
            qCWarning(lcLuaDiscovery).noquote()
                << QStringLiteral("[load_lua_formats] 加载失败 ") + reason;
            app_log(LogLevel::Error, QStringLiteral("加载格式失败 ") + reason);
        }
    }
    return formats;
}

QList<FormatManager::FormatPtr> discover()
{
    return discover(formats_dir(), get_lua_runtime());
}

void install()
{
    FormatManager::set_discovery([] { return discover(); });
}

} // namespace lua_format_discovery
