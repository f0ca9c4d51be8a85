#pragma once

#include "core/platform/platform_services.h"

namespace platform {

// The real facilities of the OS the program was built for: macOS commands, the Windows registry,
// and the desktop's opener elsewhere.
class DesktopPlatformServices : public PlatformServices
{
public:
    bool is_macos() const override;
    bool is_windows() const override;
    bool is_packaged_app() const override;
    QString executable_path() const override;
    std::optional<bool> system_dark_mode() override;
    bool open_path(const QString &path) override;
    bool reveal_in_file_manager(const QString &path) override;
    bool open_url(const QUrl &url) override;
    void open_url_reporting(const QUrl &url, QObject *context,
                            std::function<void(bool opened)> done) override;
};

} // namespace platform
