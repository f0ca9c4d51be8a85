/*
 * Holds one process-wide PlatformServices, created lazily as the desktop implementation and
 * replaceable at any time; each free function forwards to whichever instance is installed when it
 * is called.
 */
#include "core/platform/platform.h"

#include "core/platform/desktop_platform_services.h"

#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

QMutex &services_mutex()
{
    static QMutex mutex;
    return mutex;
}

// Function-local statics are built on first use, so the slot and its mutex exist before any
// caller.
std::unique_ptr<PlatformServices> &installed()
{
    static std::unique_ptr<PlatformServices> current;
    return current;
}

} // namespace

PlatformServices &services()
{
    // The lock covers only lookup and lazy creation; the returned reference stays valid until
    // set_platform_services replaces the instance.
    QMutexLocker lock(&services_mutex());
    auto &current = installed();
    if (!current)
        current = make_default_platform_services();
    return *current;
}

void set_platform_services(std::unique_ptr<PlatformServices> replacement)
{
    QMutexLocker lock(&services_mutex());
    // Passing nullptr empties the slot, so the next services() call builds a fresh default.
    installed() = std::move(replacement);
}

std::unique_ptr<PlatformServices> make_default_platform_services()
{
    return std::make_unique<DesktopPlatformServices>();
}

bool is_macos()
{
    return services().is_macos();
}

bool is_windows()
{
    return services().is_windows();
}

bool is_packaged_app()
{
    return services().is_packaged_app();
}

QString executable_path()
{
    return services().executable_path();
}

std::optional<bool> system_dark_mode()
{
    return services().system_dark_mode();
}

bool open_path(const QString &path)
{
    return services().open_path(path);
}

bool reveal_in_file_manager(const QString &path)
{
    return services().reveal_in_file_manager(path);
}

bool open_url(const QUrl &url)
{
    return services().open_url(url);
}

void open_url_reporting(const QUrl &url, QObject *context, std::function<void(bool opened)> done)
{
    services().open_url_reporting(url, context, std::move(done));
}

} // namespace platform
