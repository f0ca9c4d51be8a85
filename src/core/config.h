#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>

#include <memory>

// The per-user settings store. Every key the program uses is listed in config.cpp with its
// default; typed reads never fail and give the caller's default for absent or unusable values.
class Config
{
public:
    static Config &instance();

    QVariant get(const QString &section, const QString &key, const QVariant &def = {}) const;
    void set(const QString &section, const QString &key, const QVariant &value);

    QString get_string(const QString &section, const QString &key,
                       const QString &def = QString()) const;
    void set_string(const QString &section, const QString &key, const QString &value);
    bool get_bool(const QString &section, const QString &key, bool def = false) const;
    void set_bool(const QString &section, const QString &key, bool value);
    int get_int(const QString &section, const QString &key, int def = 0) const;
    void set_int(const QString &section, const QString &key, int value);
    double get_float(const QString &section, const QString &key, double def = 0.0) const;
    void set_float(const QString &section, const QString &key, double value);

    QVariant get_format_config(const QString &format_name, const QString &key,
                               const QVariant &def = {}) const;
    void set_format_config(const QString &format_name, const QString &key, const QVariant &value);

    void sync();
    void save();
    void clear();

    // Drops the open store and reads it again from disk (values come back as the file keeps them).
    void reopen();

    // The store itself, for the window-related top-level keys.
    QSettings &settings() const;

    // Named accessors of the well-known keys.
    QString screenshot_save_path() const;
    void set_screenshot_save_path(const QString &path);
    bool screenshot_need_save() const;
    void set_screenshot_need_save(bool value);
    int screen_orientation() const;
    void set_screen_orientation(int value);
    double default_zoom() const;
    void set_default_zoom(double value);
    QString selected_format() const;
    void set_selected_format(const QString &name);
    QString theme() const;
    void set_theme(const QString &name);
    QString editor_font() const;
    void set_editor_font(const QString &family);
    int editor_font_size() const;
    void set_editor_font_size(int size);
    int singleton_port() const;
    void set_singleton_port(int port);
    // The device last connected through the devices dialog; the port is stored as text.
    QString device_last_ip() const;
    void set_device_last_ip(const QString &ip);
    QString device_last_port() const;
    void set_device_last_port(const QString &port);
    QString log_mode() const;
    void set_log_mode(const QString &mode);
    bool log_show_timestamp() const;
    void set_log_show_timestamp(bool value);
    // The node debugger refreshes after each action the device reports done (off by default).
    bool node_auto_refresh() const;
    void set_node_auto_refresh(bool value);
    // The folder the last snapshot was saved to or opened from; empty before the first.
    QString node_snapshot_folder() const;
    void set_node_snapshot_folder(const QString &folder);

    static QString key_path(const QString &section, const QString &key);
    static QString format_section(const QString &format_name);

private:
    Config() = default;
    mutable std::unique_ptr<QSettings> m_settings;
};

Config &config();
