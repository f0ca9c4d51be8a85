#pragma once

#include "formats/setting_type.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// One user-editable setting of a format. `default_value` holds a text, a number or a boolean;
// it is also the type a stored value is read back as.
struct SettingRule
{
    QString key;
    QString label;
    SettingType type = SettingType::STRING;
    QVariant default_value;
    std::optional<QStringList> options;
    std::optional<double> min_value;
    std::optional<double> max_value;
    std::optional<double> step;
    QString description;

    static SettingRule make(const QString &key, const QString &label, SettingType type,
                            const QVariant &default_value, const QString &description = {})
    {
        SettingRule rule;
        rule.key = key;
        rule.label = label;
        rule.type = type;
        rule.default_value = default_value;
        rule.description = description;
        return rule;
    }
};
