/*
 * Default behaviour for code formats: no settings or script rules, multi-point text that is the
 * same as single-point text, and fixed-layout mouse-track texts. generate_scripts runs each rule's
 * maker against one snapshot of the configuration and turns exceptions into "Error: " texts.
 * Double-click and menu lookups check the rule index and return nothing when it is out of range.
 * The configuration is a key-to-value map that init_config seeds from the settings rules and that
 * callers then read, overwrite or merge into.
 */
#include "formats/custom_format.h"

#include "data/pos_color.h"
#include "data/pos_list.h"
#include "formats/format_error.h"
#include "formats/format_text.h"

#include <QLoggingCategory>

#include <exception>

Q_LOGGING_CATEGORY(lcFormat, "qrv.formats")

QList<SettingRule> CustomFormat::settings_rules() const
{
    // An empty rule list means init_config leaves the configuration empty.
    return {};
}

QList<ScriptRule> CustomFormat::script_rules() const
{
    return {};
}

QString CustomFormat::format_multi(const PosColor &pos, const PosList &poslist) const
{
    return format_single(pos, poslist);
}

// Fixed-width fields keep the status line steady as the mouse moves: x 7, y 30 gives "XY: (   7,
// 30)".
QString CustomFormat::format_mouse_track_bottom(const PosColor &pos) const
{
    using namespace format_text;
    return QStringLiteral("XY: (") + padded(pos.x, 4) + QStringLiteral(", ") + padded(pos.y, 4) +
           QStringLiteral(")      Color: 0x") + hex6(pos.rgb()) + QStringLiteral("      RGB: (") +
           padded(pos.r, 3) + QStringLiteral(", ") + padded(pos.g, 3) + QStringLiteral(", ") +
           padded(pos.b, 3) + QStringLiteral(")");
}

// The same fields as the bottom line in a compact layout without labels or wide gaps.
QString CustomFormat::format_mouse_track_zoom(const PosColor &pos) const
{
    using namespace format_text;
    return QStringLiteral("(") + padded(pos.x, 4) + QStringLiteral(",") + padded(pos.y, 4) +
           QStringLiteral("):0x") + hex6(pos.rgb()) + QStringLiteral(":(") + padded(pos.r, 3) +
           QStringLiteral(",") + padded(pos.g, 3) + QStringLiteral(",") + padded(pos.b, 3) +
           QStringLiteral(")");
}

QList<ScriptResult> CustomFormat::generate_scripts(const PosList &poslist) const
{
    // One copy is taken before the loop so every maker sees the same configuration.
    const FormatConfig config = m_config;
    const QList<ScriptRule> rules = script_rules();
    QList<ScriptResult> results;
    results.reserve(rules.size());
    for (int i = 0; i < rules.size(); ++i) {
        const ScriptRule &rule = rules.at(i);
        QString code;
        try {
            if (!rule.maker)
                throw FormatError(QStringLiteral("rule has no maker"));
            // A rule without a maker is reported as an error text through the same catch path as a
            // maker that throws.
            code = rule.maker(poslist, config);
        } catch (const std::exception &e) {
            code = QStringLiteral("Error: ") + QString::fromUtf8(e.what());
        } catch (...) {
            code = QStringLiteral("Error: unknown failure");
        }
        // The index is the rule's position, so results match script_rules() one to one even when
        // some hold errors.
        results.append(ScriptResult{code, rule, i});
    }
    return results;
}

std::optional<QString> CustomFormat::on_rule_double_click(int rule_index, const QString &code,
                                                          const PosList &poslist) const
{
    const QList<ScriptRule> rules = script_rules();
    // A negative or too large index yields no result rather than an exception.
    if (rule_index < 0 || rule_index >= rules.size())
        return std::nullopt;
    const ScriptRule &rule = rules.at(rule_index);
    if (!rule.double_click)
        return std::nullopt;
    try {
        // The callback is given rule_index + 1, so the first rule arrives as 1. Exceptions are
        // logged and end in no result, like a missing callback.
        return rule.double_click(code, rule_index + 1, poslist, m_config);
    } catch (const std::exception &e) {
        qCWarning(lcFormat).noquote() << "[ERROR] double_click: " + QString::fromUtf8(e.what());
    } catch (...) {
        qCWarning(lcFormat).noquote() << "[ERROR] double_click: unknown failure";
    }
    return std::nullopt;
}

std::optional<QList<MenuItem>> CustomFormat::get_rule_menu(int rule_index) const
{
    const QList<ScriptRule> rules = script_rules();
    if (rule_index < 0 || rule_index >= rules.size())
        return std::nullopt;
    // A rule's menu is returned as stored; an in-range rule yields a value even when that menu
    // list is empty.
    return rules.at(rule_index).menu;
}

QVariant CustomFormat::get_config(const QString &key, const QVariant &def) const
{
    return m_config.value(key, def);
}

void CustomFormat::set_config(const QString &key, const QVariant &value)
{
    m_config[key] = value;
}

FormatConfig CustomFormat::get_all_config() const
{
    return m_config;
}

// Existing keys are overwritten one by one; the map is not cleared first.
void CustomFormat::set_all_config(const FormatConfig &config)
{
    for (auto it = config.cbegin(); it != config.cend(); ++it)
        m_config[it.key()] = it.value();
}

void CustomFormat::init_config()
{
    // Clearing first drops keys no rule names; when two rules share a key, the later rule's
    // default is kept.
    m_config.clear();
    for (const SettingRule &rule : settings_rules())
        m_config[rule.key] = rule.default_value;
}
