/*
 * Keeps the list of registered code formats and the current one. The process-wide instance runs
 * the installed discovery once on first use; discover falls back to the built-in formats when
 * discovery fails or yields nothing and then restores the remembered selection. Registration loads
 * stored settings before storing a format, replaces a same-named format at its place and fills an
 * empty current slot. set_current persists the choice, and make_current is the single point that
 * emits current_format_changed.
 */
#include "formats/format_manager.h"

#include "core/config.h"
#include "formats/setting_values.h"
#include "formats/vyk_bin_dict_format.h"
#include "formats/xy_color_format.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcFormatManager, "qrv.formats.manager")

namespace {

// A function-local static, so the stored discovery exists before any static initialiser can call
// set_discovery.
FormatManager::Discovery &installed_discovery()
{
    static FormatManager::Discovery discovery;
    return discovery;
}

} // namespace

void FormatManager::set_discovery(Discovery discovery)
{
    installed_discovery() = std::move(discovery);
}

FormatManager &FormatManager::get_instance()
{
    // Made before discovery runs, so a format script that reaches the manager while it loads
    // finds this instance instead of starting a second one. Never destroyed: formats may hold
    // handles into a scripting state that is torn down at exit on its own schedule.
    static FormatManager *instance = new FormatManager;
    // The flag is set before discover runs, so a call that comes back here during discovery
    // returns the instance without starting discovery again.
    static bool discovered = false;
    if (!discovered) {
        discovered = true;
        instance->discover(installed_discovery());
    }
    return *instance;
}

FormatManager &get_format_manager()
{
    return FormatManager::get_instance();
}

FormatManager::FormatManager(QObject *parent) : QObject(parent) {}

void FormatManager::discover(const Discovery &discovery)
{
    QList<FormatPtr> found;
    bool failed = false;
    // An empty discovery function yields no formats, which leads to the built-ins below.
    if (discovery) {
        try {
            found = discovery();
        } catch (const std::exception &e) {
            failed = true;
            qCWarning(lcFormatManager).noquote()
                << QStringLiteral("[FormatManager] 加载 Lua 格式失败: ") +
                       QString::fromUtf8(e.what());
        } catch (...) {
            failed = true;
            qCWarning(lcFormatManager).noquote()
                << QStringLiteral("[FormatManager] 加载 Lua 格式失败: unknown failure");
        }
    }

    // A failed discovery discards anything it may have produced, so the built-ins are used instead
    // of a partial set.
    int retained = 0;
    if (!failed) {
        for (const FormatPtr &format : found) {
            // Null and unnamed formats are skipped without being counted, so a list of only such
            // entries also leads to the built-ins.
            if (!format || format->name().isEmpty())
                continue;
            qCInfo(lcFormatManager).noquote()
                << QStringLiteral("[FormatManager] 加载 Lua 格式: ") + format->name();
            register_format(format);
            ++retained;
        }
    }
    if (retained == 0)
        register_builtins();

    // The remembered name wins when it is registered; otherwise the first format is used, and
    // nothing changes when the list is empty.
    const FormatPtr selected = get(config().selected_format());
    if (selected)
        make_current(selected);
    else if (!m_formats.isEmpty())
        make_current(m_formats.first());
}

void FormatManager::register_builtins()
{
    register_format(std::make_shared<XYColorFormat>());
    register_format(std::make_shared<VykBinDictFormat>());
}

// Loading the stored settings before the format joins the list means listeners of
// format_registered already see its restored configuration.
void FormatManager::register_format(const FormatPtr &format)
{
    if (!format)
        return;
    const QString name = format->name();
    if (name.isEmpty()) {
        qCWarning(lcFormatManager) << "format without a name not registered";
        return;
    }
    load_format_config(*format);
    const qsizetype at = index_of(name);
    // Replacing in place keeps the format's position in get_all() and get_names().
    if (at >= 0) {
        const bool was_current = m_current == m_formats.at(at);
        m_formats[at] = format;
        // The current slot is swapped directly, so current_format_changed is not emitted when the
        // current format is replaced by a same-named one.
        if (was_current)
            m_current = format;
    } else {
        m_formats.append(format);
    }
    Q_EMIT format_registered(name);
    // Only the first registration into an empty slot makes a format current; later ones leave the
    // choice alone.
    if (!m_current)
        make_current(format);
}

bool FormatManager::unregister(const QString &name)
{
    const qsizetype at = index_of(name);
    if (at < 0)
        return false;
    const FormatPtr removed = m_formats.takeAt(at);
    Q_EMIT format_unregistered(name);
    // Removing the current format moves the choice to the first remaining one, or to none, which
    // emits an empty name.
    if (m_current == removed)
        make_current(m_formats.isEmpty() ? FormatPtr() : m_formats.first());
    return true;
}

FormatManager::FormatPtr FormatManager::get(const QString &name) const
{
    const qsizetype at = index_of(name);
    return at >= 0 ? m_formats.at(at) : FormatPtr();
}

QList<FormatManager::FormatPtr> FormatManager::get_all() const
{
    return m_formats;
}

QStringList FormatManager::get_names() const
{
    QStringList names;
    for (const FormatPtr &format : m_formats)
        names.append(format->name());
    return names;
}

FormatManager::FormatPtr FormatManager::current() const
{
    return m_current;
}

bool FormatManager::set_current(const QString &name)
{
    const FormatPtr format = get(name);
    if (!format)
        return false;
    make_current(format);
    // Only this path stores the selection; make_current on its own leaves the stored choice
    // untouched.
    config().set_selected_format(name);
    return true;
}

// Each rule's stored value is passed through restore_type with its rule before it is written into
// the format.
void FormatManager::load_format_config(CustomFormat &format) const
{
    const QString name = format.name();
    for (const SettingRule &rule : format.settings_rules()) {
        const QVariant stored = config().get_format_config(name, rule.key);
        format.set_config(rule.key, setting_values::restore_type(rule, stored));
    }
}

void FormatManager::save_format_config(const CustomFormat &format)
{
    const QString name = format.name();
    const FormatConfig values = format.get_all_config();
    // Every configuration entry is written, including keys that no settings rule names.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        config().set_format_config(name, it.key(), it.value());
    // Confirmed settings reach the disk now rather than at exit, so a crash cannot lose them.
    config().sync();
    Q_EMIT format_config_saved(name);
}

// Comparing pointers suppresses the signal when the same format is made current again.
void FormatManager::make_current(const FormatPtr &format)
{
    if (m_current == format)
        return;
    m_current = format;
    Q_EMIT current_format_changed(format ? format->name() : QString());
}

// A linear search that returns the first format with that name, or -1.
qsizetype FormatManager::index_of(const QString &name) const
{
    for (qsizetype i = 0; i < m_formats.size(); ++i) {
        if (m_formats.at(i)->name() == name)
            return i;
    }
    return -1;
}
