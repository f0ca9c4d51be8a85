#pragma once

#include "formats/custom_format.h"

// The second built-in format: a multi-point colour dictionary, first point absolute and the others
// relative to it, alone or wrapped in a complete search call.
class VykBinDictFormat : public CustomFormat
{
public:
    VykBinDictFormat();

    QString name() const override;
    QString description() const override;
    QList<SettingRule> settings_rules() const override;
    QList<ScriptRule> script_rules() const override;
    QString format_single(const PosColor &pos, const PosList &poslist) const override;

private:
    QList<SettingRule> m_settings;
    QList<ScriptRule> m_rules;
};
