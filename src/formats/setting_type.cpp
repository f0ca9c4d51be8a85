/*
 * Maps each SettingType member to the lower-case text that format scripts and stored data use, and
 * back.
 */
#include "formats/setting_type.h"

#include <array>
#include <utility>

namespace {

// The only table of text values; both lookups below scan it, so a new member needs a row here.
const std::array<std::pair<SettingType, const char *>, 5> VALUES{{
    {SettingType::STRING, "string"},
    {SettingType::NUMBER, "number"},
    {SettingType::BOOLEAN, "boolean"},
    {SettingType::SELECT, "select"},
    {SettingType::SLIDER, "slider"},
}};

} // namespace

QString setting_type_value(SettingType type)
{
    // An enumerator missing from the table gives the empty text.
    for (const auto &[member, text] : VALUES) {
        if (member == type)
            return QString::fromLatin1(text);
    }
    return {};
}

std::optional<SettingType> setting_type_from_value(const QString &value)
{
    // The match is exact and case-sensitive, so "String" gives no value.
    for (const auto &[member, text] : VALUES) {
        if (value == QLatin1String(text))
            return member;
    }
    return std::nullopt;
}
