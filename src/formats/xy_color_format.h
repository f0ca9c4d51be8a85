#pragma once

#include "formats/custom_format.h"

#include <QDateTime>

#include <functional>
#include <memory>

// The default built-in format: point tables, a UI group, colour tests and searches, text
// recognition, image search and a crop hint, all as Lua for the device's scripting API.
class XYColorFormat : public CustomFormat
{
public:
    using Clock = std::function<QDateTime()>;

    XYColorFormat();

    QString name() const override;
    QString description() const override;
    QList<SettingRule> settings_rules() const override;
    QList<ScriptRule> script_rules() const override;
    QString format_single(const PosColor &pos, const PosList &poslist) const override;
    QString format_multi(const PosColor &pos, const PosList &poslist) const override;

    // Source of the local time stamped into UI group names.
    void set_clock(Clock clock);

private:
    QList<SettingRule> m_settings;
    QList<ScriptRule> m_rules;
    std::shared_ptr<Clock> m_clock;
};
