#pragma once

#include <QString>

#include <optional>

// How a format setting is edited; the text value is what format scripts and stored data use.
enum class SettingType
{
    STRING,
    NUMBER,
    BOOLEAN,
    SELECT,
    SLIDER,
};

// "string", "number", "boolean", "select" or "slider".
QString setting_type_value(SettingType type);

// The member whose text value is `value`, or no value for any other text.
std::optional<SettingType> setting_type_from_value(const QString &value);
