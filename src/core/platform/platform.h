#pragma once

#include "core/platform/platform_services.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// Thin free-function front of the installed PlatformServices.
namespace platform {

bool is_macos();
bool is_windows();
bool is_packaged_app();
QString executable_path();
std::optional<bool> system_dark_mode();
bool open_path(const QString &path);
bool reveal_in_file_manager(const QString &path);
bool open_url(const QUrl &url);
void open_url_reporting(const QUrl &url, QObject *context, std::function<void(bool opened)> done);

// The services in use (the OS default unless a test installed its own).
PlatformServices &services();
// Replaces the services; nullptr restores the OS default.
void set_platform_services(std::unique_ptr<PlatformServices> services);
// The OS default implementation, for callers that wrap it.
std::unique_ptr<PlatformServices> make_default_platform_services();

} // namespace platform
