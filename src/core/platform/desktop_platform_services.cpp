#include "core/platform/desktop_platform_services.h"

#include "core/platform/command_runner.h"
#include "core/platform/dark_mode_detection.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace platform {

namespace {

constexpr int COMMAND_TIMEOUT_MS = 3000;

const char *const WINDOWS_THEME_KEY =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace

bool DesktopPlatformServices::is_macos() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

bool DesktopPlatformServices::is_windows() const
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool DesktopPlatformServices::is_packaged_app() const
{
    // A shipped macOS build runs from inside its bundle; a development build does not.
    return is_macos() && executable_path().contains(QStringLiteral(".app/Contents/MacOS/"));
}

QString DesktopPlatformServices::executable_path() const
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

std::optional<bool> DesktopPlatformServices::system_dark_mode()
{
    if (is_macos()) {
        return dark_mode_from_defaults(run_command(
            QStringLiteral("defaults"),
            {QStringLiteral("read"), QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")},
            COMMAND_TIMEOUT_MS));
    }
    if (is_windows()) {
        const QSettings registry(QString::fromLatin1(WINDOWS_THEME_KEY), QSettings::NativeFormat);
        return dark_mode_from_registry(registry.value(QStringLiteral("AppsUseLightTheme")));
    }
    return std::nullopt;
}

bool DesktopPlatformServices::open_path(const QString &path)
{
    if (is_macos())
        return start_detached(QStringLiteral("open"), {path});
    if (is_windows())
        return start_detached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopPlatformServices::reveal_in_file_manager(const QString &path)
{
    if (is_macos())
        return start_detached(QStringLiteral("open"), {QStringLiteral("-R"), path});
    if (is_windows())
        return start_detached(QStringLiteral("explorer"),
                              {QStringLiteral("/select,") + QDir::toNativeSeparators(path)});
    // Desktop openers cannot select a file; showing its folder is the closest they offer.
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopPlatformServices::open_url(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace platform
