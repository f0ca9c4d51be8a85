#pragma once

#include "core/lua/lua_script_rule.h"
#include "formats/custom_format.h"

#include <QList>
#include <QString>

class LuaScriptRuntime;

// A format whose name, settings and rules come from the table a Lua file returns (only the fields
// the format contract names are read); its makers run in the shared working runtime. A file that
// fails to run, or returns no table, still makes a format named after the file, without settings
// or rules, and the reason goes to the log.
class LuaCustomFormat : public CustomFormat
{
public:
    explicit LuaCustomFormat(const QString &path);
    LuaCustomFormat(const QString &path, LuaScriptRuntime &runtime);

    QString file() const { return m_file; }
    // Why the file did not run to a table; empty when it did.
    QString load_error() const { return m_load_error; }
    const QList<LuaScriptRule> &lua_rules() const { return m_rules; }

    QString name() const override { return m_name; }
    QString description() const override { return m_description; }
    QList<SettingRule> settings_rules() const override { return m_settings; }
    // Lua rules are held apart, so the base double-click and menu lookups find none.
    QList<ScriptRule> script_rules() const override { return {}; }

    QList<ScriptResult> generate_scripts(const PosList &poslist) const override;
    QString format_single(const PosColor &pos, const PosList &poslist) const override;

    // What makers receive as `set`: label → current value; slider and number values as whole
    // numbers (the default when the stored value is not a number).
    QVariantMap make_set_table() const;

    // The settings key of a label: spaces become underscores, then lower case.
    static QString key_from_label(const QString &label);

private:
    void parse_settings(const QVariant &args);
    void parse_rules(const QVariant &rules);

    LuaScriptRuntime &m_runtime;
    QString m_file;
    QString m_load_error;
    QString m_name;
    QString m_description;
    QList<SettingRule> m_settings;
    QList<LuaScriptRule> m_rules;
    LuaFunctionRef m_single_rule;
};
