#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace platform {

// The operating-system facilities the program relies on. One implementation per OS is installed
// by default; tests install a fake through set_platform_services().
class PlatformServices
{
public:
    virtual ~PlatformServices() = default;

    virtual bool is_macos() const = 0;
    virtual bool is_windows() const = 0;
    // True when running from an installed application bundle (a frozen, shipped build).
    virtual bool is_packaged_app() const = 0;
    virtual QString executable_path() const = 0;
    // true = dark, false = light, nullopt = the system does not say.
    virtual std::optional<bool> system_dark_mode() = 0;
    virtual bool open_path(const QString &path) = 0;
    virtual bool reveal_in_file_manager(const QString &path) = 0;
    virtual bool open_url(const QUrl &url) = 0;
};

} // namespace platform
