#pragma once

#include "formats/format_config.h"
#include "formats/setting_rule.h"

#include <QString>
#include <QVariant>

// Typed reads of format settings. The makers' reads throw FormatError for a value that cannot be
// used, so only the rules that need it fail.
namespace setting_values {

// A boolean setting; texts "true", "1" and "yes" (any case) are true, numbers are true when not 0.
bool read_bool(const FormatConfig &config, const QString &key, bool def);

// A whole number: integers as they are, reals truncated toward zero, texts must spell an integer.
int read_whole_number(const FormatConfig &config, const QString &key);

// A hexadecimal text, optionally with a "0x" prefix; never negative.
quint64 read_hex(const FormatConfig &config, const QString &key);

// A setting's text; an absent key gives the empty text.
QString read_text(const FormatConfig &config, const QString &key);

// A value from the settings store read back with the rule's type. Stores that keep only texts
// give "90" or "true" back; those become the number or boolean the rule holds. A text that does
// not convert to a number stays a text, so the rules that need a number report it.
QVariant restore_type(const SettingRule &rule, const QVariant &stored);

} // namespace setting_values
