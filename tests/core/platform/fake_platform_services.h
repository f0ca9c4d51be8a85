/*
 * Stands in for platform::PlatformServices in tests: the platform queries return public fields the
 * test sets, while the dark-mode query and the three open actions append an entry to calls in call
 * order, the actions all returning open_succeeds.
 */
#pragma once

#include "core/platform/platform_services.h"

#include <QStringList>

// Answers what the test sets and records what was asked of it.
class FakePlatformServices : public platform::PlatformServices
{
public:
    bool macos = false;
    bool windows = false;
    bool packaged = false;
    QString executable = QStringLiteral("/opt/tool/bin/tool");
    std::optional<bool> dark;
    bool open_succeeds = true;
    // Each entry is a verb with its argument, such as "open /x" or "reveal /x", or just "dark".
    QStringList calls;

    bool is_macos() const override { return macos; }
    bool is_windows() const override { return windows; }
    bool is_packaged_app() const override { return packaged; }
    QString executable_path() const override { return executable; }
    std::optional<bool> system_dark_mode() override
    {
        calls.append(QStringLiteral("dark"));
        return dark;
    }
    bool open_path(const QString &path) override
    {
        calls.append(QStringLiteral("open ") + path);
        return open_succeeds;
    }
    bool reveal_in_file_manager(const QString &path) override
    {
        calls.append(QStringLiteral("reveal ") + path);
        return open_succeeds;
    }
    bool open_url(const QUrl &url) override
    {
        calls.append(QStringLiteral("url ") + url.toString());
        return open_succeeds;
    }
};
