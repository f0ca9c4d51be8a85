#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class QObject;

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
    // Like open_url, for a caller that must tell the user when nothing could show the page: an
    // opener that starts but then finds no program for it reports false too, possibly later.
    // `done` runs on the calling thread, and not at all once `context` is gone.
    virtual void open_url_reporting(const QUrl &url, QObject *context,
                                    std::function<void(bool opened)> done)
    {
        Q_UNUSED(context);
        done(open_url(url));
    }
};

} // namespace platform
