#pragma once

#include "formats/format_config.h"
#include "formats/menu_item.h"
#include "formats/script_result.h"
#include "formats/script_rule.h"
#include "formats/setting_rule.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class PosColor;
class PosList;

// A code format: named settings plus script rules that turn a PosList into code texts.
//
// Subclasses call init_config() at the end of their constructor, once their settings rules are
// known, so the configuration starts at the rules' defaults.
class CustomFormat
{
public:
    CustomFormat() = default;
    virtual ~CustomFormat() = default;
    CustomFormat(const CustomFormat &) = delete;
    CustomFormat &operator=(const CustomFormat &) = delete;

    virtual QString name() const = 0;
    virtual QString description() const = 0;
    virtual QList<SettingRule> settings_rules() const;
    virtual QList<ScriptRule> script_rules() const;

    virtual QString format_single(const PosColor &pos, const PosList &poslist) const = 0;
    virtual QString format_multi(const PosColor &pos, const PosList &poslist) const;
    virtual QString format_mouse_track_bottom(const PosColor &pos) const;
    virtual QString format_mouse_track_zoom(const PosColor &pos) const;

    // One result per script rule, in rule order. A maker that throws gives "Error: " + message;
    // the other rules still run.
    virtual QList<ScriptResult> generate_scripts(const PosList &poslist) const;
    virtual std::optional<QString> on_rule_double_click(int rule_index, const QString &code,
                                                        const PosList &poslist) const;
    virtual std::optional<QList<MenuItem>> get_rule_menu(int rule_index) const;

    QVariant get_config(const QString &key, const QVariant &def = {}) const;
    void set_config(const QString &key, const QVariant &value);
    FormatConfig get_all_config() const;
    // Merges the given entries; keys not named keep their values.
    void set_all_config(const FormatConfig &config);

protected:
    // Resets the configuration to the defaults of settings_rules(), in rule order.
    void init_config();

private:
    FormatConfig m_config;
};
