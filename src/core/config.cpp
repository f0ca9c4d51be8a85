/*
 * Keeps the program's settings in one process-wide store, backed by a native-format QSettings for
 * the user scope that is opened lazily. get and set address each key as section/key. The typed
 * getters read leniently: they accept values stored as text, booleans or other numbers, and give
 * the default when a value is missing or cannot convert. Named accessors wrap the fixed keys
 * listed below, and per-format options live in sections prefixed CF_. reopen drops the QSettings
 * object so the next access opens it again.
 */
#include "core/config.h"

#include "core/variant_kinds.h"

#include <QDir>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

const QString ORGANISATION = QStringLiteral("Quorvia");
const QString APPLICATION = QStringLiteral("QRVColorPicker");

// Section, key and default of each well-known key, declared once.
struct Key
{
    const char *section;
    const char *key;
};
constexpr Key SCREENSHOT_SAVE_PATH{"Screenshots", "savePath"};
constexpr Key SCREENSHOT_NEED_SAVE{"Screenshots", "needSave"};
constexpr Key SCREEN_ORIENTATION{"Screenshots", "orien"};
constexpr Key DEFAULT_ZOOM{"Images", "defaultZoom"};
constexpr Key SELECTED_FORMAT{"Options", "SelectedCustomFormat"};
constexpr Key THEME{"laf", "color"};
constexpr Key EDITOR_FONT{"Editor", "font"};
constexpr Key EDITOR_FONT_SIZE{"Editor", "fontSize"};
constexpr Key SINGLETON_PORT{"Singleton", "port"};
constexpr Key LOG_MODE{"Logging", "mode"};
constexpr Key LOG_SHOW_TIMESTAMP{"Logging", "showTimestamp"};
constexpr Key DEVICE_LAST_IP{"Device", "last_ip"};
constexpr Key DEVICE_LAST_PORT{"Device", "last_port"};
constexpr Key NODE_AUTO_REFRESH{"NodeDebugger", "autoRefresh"};
constexpr Key NODE_SNAPSHOT_FOLDER{"NodeDebugger", "snapshotFolder"};

// Latin-1 is enough because every section and key name here is ASCII.
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

using variant_kinds::is_integer_type;
using variant_kinds::is_text_type;

Config &Config::instance()
{
    // Function-local statics are initialised once, under the runtime's own lock.
    static Config instance;
    return instance;
}

Config &config()
{
    return Config::instance();
}

QSettings &Config::settings() const
{
    // Opened on first use, so nothing touches the native store until a setting is read or written;
    // m_settings is changed from a const method here.
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 ORGANISATION, APPLICATION);
    return *m_settings;
}

QString Config::key_path(const QString &section, const QString &key)
{
    // An empty section puts the key at the top level; Device and last_ip give Device/last_ip.
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

QString Config::format_section(const QString &format_name)
{
    // A format named JSON keeps its options under CF_JSON.
    return QStringLiteral("CF_") + format_name;
}

QVariant Config::get(const QString &section, const QString &key, const QVariant &def) const
{
    return settings().value(key_path(section, key), def);
}

void Config::set(const QString &section, const QString &key, const QVariant &value)
{
    settings().setValue(key_path(section, key), value);
}

QString Config::get_string(const QString &section, const QString &key, const QString &def) const
{
    const QVariant v = settings().value(key_path(section, key));
    if (!v.isValid())
        return def;
    // A value stored as a list is joined back with commas, so a list of a and b reads as the text
    // a,b.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

void Config::set_string(const QString &section, const QString &key, const QString &value)
{
    set(section, key, value);
}

bool Config::get_bool(const QString &section, const QString &key, bool def) const
{
    const QVariant v = settings().value(key_path(section, key));
    if (!v.isValid())
        return def;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Text is matched case-insensitively against true, 1 and yes; any other text, such as on,
    // reads as false rather than as the default.
    if (is_text_type(v.typeId())) {
        const QString text = v.toString().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1") ||
               text == QLatin1String("yes");
    }
    // Any other type, numbers included, gives the default.
    return def;
}

void Config::set_bool(const QString &section, const QString &key, bool value)
{
    set(section, key, value);
}

int Config::get_int(const QString &section, const QString &key, int def) const
{
    const QVariant v = settings().value(key_path(section, key));
    if (!v.isValid())
        return def;
    const int type = v.typeId();
    // A bool reads as 1 or 0.
    if (type == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    if (is_integer_type(type)) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // Integers outside int's range give the default instead of wrapping; 3000000000 falls back
        // to def.
        if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
        return def;
    }
    if (type == QMetaType::Double || type == QMetaType::Float) {
        // Floating values are truncated toward zero, so 2.9 gives 2 and -2.9 gives -2; NaN,
        // infinities and values beyond int's range give the default.
        const double d = std::trunc(v.toDouble());
        if (std::isfinite(d) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max())
            return int(d);
        return def;
    }
    if (is_text_type(type)) {
        bool ok = false;
        // After trimming, the text must be a whole base-10 integer; 12abc and 0x10 both give the
        // default.
        const int n = v.toString().trimmed().toInt(&ok, 10);
        return ok ? n : def;
    }
    return def;
}

void Config::set_int(const QString &section, const QString &key, int value)
{
    set(section, key, value);
}

double Config::get_float(const QString &section, const QString &key, double def) const
{
    const QVariant v = settings().value(key_path(section, key));
    if (!v.isValid())
        return def;
    const int type = v.typeId();
    // Bools and every numeric type convert directly, so true reads as 1.0.
    if (type == QMetaType::Bool || type == QMetaType::Double || type == QMetaType::Float ||
        is_integer_type(type))
        return v.toDouble();
    if (is_text_type(type)) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        // Text that does not parse, or parses to a value that is not finite, gives the default.
        return ok && std::isfinite(d) ? d : def;
    }
    return def;
}

void Config::set_float(const QString &section, const QString &key, double value)
{
    set(section, key, value);
}

QVariant Config::get_format_config(const QString &format_name, const QString &key,
                                   const QVariant &def) const
{
    return get(format_section(format_name), key, def);
}

void Config::set_format_config(const QString &format_name, const QString &key,
                               const QVariant &value)
{
    set(format_section(format_name), key, value);
}

void Config::sync()
{
    settings().sync();
}
void Config::save()
{
    // Like sync, this writes pending changes to the store.
    settings().sync();
}
void Config::clear()
{
    // Removes every key the settings object holds, not only the well-known ones.
    settings().clear();
}

void Config::reopen()
{
    // Pending writes are flushed before the object is dropped; the next settings() call opens a
    // new object, which reads the store again.
    if (m_settings)
        m_settings->sync();
    m_settings.reset();
}

QString Config::screenshot_save_path() const
{
    // Falls back to the home folder while no path is stored.
    return get_string(s(SCREENSHOT_SAVE_PATH.section), s(SCREENSHOT_SAVE_PATH.key),
                      QDir::homePath());
}
void Config::set_screenshot_save_path(const QString &path)
{
    set_string(s(SCREENSHOT_SAVE_PATH.section), s(SCREENSHOT_SAVE_PATH.key), path);
}
bool Config::screenshot_need_save() const
{
    return get_bool(s(SCREENSHOT_NEED_SAVE.section), s(SCREENSHOT_NEED_SAVE.key), false);
}
void Config::set_screenshot_need_save(bool value)
{
    set_bool(s(SCREENSHOT_NEED_SAVE.section), s(SCREENSHOT_NEED_SAVE.key), value);
}
int Config::screen_orientation() const
{
    // Kept under the short key orien in Screenshots, with 0 when unset.
    return get_int(s(SCREEN_ORIENTATION.section), s(SCREEN_ORIENTATION.key), 0);
}
void Config::set_screen_orientation(int value)
{
    set_int(s(SCREEN_ORIENTATION.section), s(SCREEN_ORIENTATION.key), value);
}
double Config::default_zoom() const
{
    return get_float(s(DEFAULT_ZOOM.section), s(DEFAULT_ZOOM.key), 1.0);
}
void Config::set_default_zoom(double value)
{
    set_float(s(DEFAULT_ZOOM.section), s(DEFAULT_ZOOM.key), value);
}
QString Config::selected_format() const
{
    // The default names the format used when none has been chosen.
    return get_string(s(SELECTED_FORMAT.section), s(SELECTED_FORMAT.key),
                      QStringLiteral("X, Y, Color"));
}
void Config::set_selected_format(const QString &name)
{
    set_string(s(SELECTED_FORMAT.section), s(SELECTED_FORMAT.key), name);
}
QString Config::theme() const
{
    return get_string(s(THEME.section), s(THEME.key), QStringLiteral("system"));
}
void Config::set_theme(const QString &name)
{
    set_string(s(THEME.section), s(THEME.key), name);
}
QString Config::editor_font() const
{
    return get_string(s(EDITOR_FONT.section), s(EDITOR_FONT.key), QStringLiteral("Menlo"));
}
void Config::set_editor_font(const QString &family)
{
    set_string(s(EDITOR_FONT.section), s(EDITOR_FONT.key), family);
}
int Config::editor_font_size() const
{
    return get_int(s(EDITOR_FONT_SIZE.section), s(EDITOR_FONT_SIZE.key), 12);
}
void Config::set_editor_font_size(int size)
{
    set_int(s(EDITOR_FONT_SIZE.section), s(EDITOR_FONT_SIZE.key), size);
}
int Config::singleton_port() const
{
    return get_int(s(SINGLETON_PORT.section), s(SINGLETON_PORT.key), 46998);
}
void Config::set_singleton_port(int port)
{
    set_int(s(SINGLETON_PORT.section), s(SINGLETON_PORT.key), port);
}
QString Config::device_last_ip() const
{
    return get_string(s(DEVICE_LAST_IP.section), s(DEVICE_LAST_IP.key));
}
void Config::set_device_last_ip(const QString &ip)
{
    set_string(s(DEVICE_LAST_IP.section), s(DEVICE_LAST_IP.key), ip);
}
QString Config::device_last_port() const
{
    // The device port is kept and returned as text, unlike the integer singleton port, with 46952
    // when unset.
    return get_string(s(DEVICE_LAST_PORT.section), s(DEVICE_LAST_PORT.key), QStringLiteral("46952"));
}
void Config::set_device_last_port(const QString &port)
{
    set_string(s(DEVICE_LAST_PORT.section), s(DEVICE_LAST_PORT.key), port);
}
QString Config::log_mode() const
{
    return get_string(s(LOG_MODE.section), s(LOG_MODE.key), QStringLiteral("websocket"));
}
void Config::set_log_mode(const QString &mode)
{
    set_string(s(LOG_MODE.section), s(LOG_MODE.key), mode);
}
bool Config::log_show_timestamp() const
{
    return get_bool(s(LOG_SHOW_TIMESTAMP.section), s(LOG_SHOW_TIMESTAMP.key), true);
}
void Config::set_log_show_timestamp(bool value)
{
    set_bool(s(LOG_SHOW_TIMESTAMP.section), s(LOG_SHOW_TIMESTAMP.key), value);
}
bool Config::node_auto_refresh() const
{
    // Auto-refresh is off until it is switched on.
    return get_bool(s(NODE_AUTO_REFRESH.section), s(NODE_AUTO_REFRESH.key), false);
}
void Config::set_node_auto_refresh(bool value)
{
    set_bool(s(NODE_AUTO_REFRESH.section), s(NODE_AUTO_REFRESH.key), value);
}
QString Config::node_snapshot_folder() const
{
    // With no default given, get_string's own default is returned when the folder is unset.
    return get_string(s(NODE_SNAPSHOT_FOLDER.section), s(NODE_SNAPSHOT_FOLDER.key));
}
void Config::set_node_snapshot_folder(const QString &folder)
{
    set_string(s(NODE_SNAPSHOT_FOLDER.section), s(NODE_SNAPSHOT_FOLDER.key), folder);
}
