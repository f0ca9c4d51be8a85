#pragma once

#include <QString>

#include <optional>

// The device's file system: every device path the simulator is given lands below one folder of
// the desktop. "/x/y" is <root>/x/y; a relative path is relative to VYK_HOME_PATH. Paths whose
// ".." would climb out of the root, and symbolic links that lead out of it, are refused.
class DeviceHome
{
public:
    static constexpr const char *VYK_HOME_PATH = "/var/mobile/Media/7lumens";

    explicit DeviceHome(const QString &root);

    QString root() const { return m_root; }

    // The desktop path for a device path, or no value (and `error` set) when it is refused.
    std::optional<QString> map(const QString &device_path, QString *error = nullptr) const;
    // The device path of a desktop path below the root (for messages), or the text unchanged.
    QString device_path_of(const QString &host_path) const;

    // Creates the folders a fresh device has (the home folder, its script folder, /data/local/tmp).
    bool prepare(QString *error) const;

private:
    bool inside(const QString &canonical) const;

    QString m_root; // canonical, without a trailing slash
};
