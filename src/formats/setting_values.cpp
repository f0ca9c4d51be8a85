/*
 * Typed readers of a FormatConfig that makers call while generating code, plus restore_type, which
 * puts a stored value back into the type its SettingRule holds. Failed whole-number and
 * hexadecimal reads throw FormatError naming the key and the quoted value. restore_type reuses
 * read_bool for boolean rules, so both agree on which texts mean true.
 */
#include "formats/setting_values.h"

#include "core/variant_kinds.h"
#include "formats/format_error.h"

#include <cmath>
#include <limits>

namespace setting_values {

namespace {

using variant_kinds::is_integer;
using variant_kinds::is_real;
using variant_kinds::is_text;

// Wraps the offending value in single quotes in error messages, so an empty or space-only value is
// still visible.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

bool read_bool(const FormatConfig &config, const QString &key, bool def)
{
    // An absent key gives an invalid QVariant, which falls back to def.
    const QVariant value = config.value(key);
    if (!value.isValid())
        return def;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (is_text(value)) {
        // " Yes " becomes "yes" and is true; any other text, such as "on" or "false", is false
        // rather than def.
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("true") || text == QLatin1String("1") ||
               text == QLatin1String("yes");
    }
    if (is_integer(value) || is_real(value))
        return value.toDouble() != 0.0;
    // Any other kind of value, such as a list, gives def.
    return def;
}

int read_whole_number(const FormatConfig &config, const QString &key)
{
    const QVariant value = config.value(key);
    if (is_integer(value)) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // An integer outside int, such as 2^40, falls through to the throw below.
        if (ok && n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
            return int(n);
    } else if (is_real(value)) {
        // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3; NaN and infinities are
        // rejected.
        const double d = std::trunc(value.toDouble());
        if (std::isfinite(d) && d >= std::numeric_limits<int>::min() &&
            d <= std::numeric_limits<int>::max())
            return int(d);
    } else if (is_text(value)) {
        bool ok = false;
        // Only base-10 integer text passes, so " 42 " gives 42 but "4.2" or "" throws.
        const int n = value.toString().trimmed().toInt(&ok, 10);
        if (ok)
            return n;
    }
    throw FormatError(key + QStringLiteral(" is not a whole number: ") + quoted(value.toString()));
}

quint64 read_hex(const FormatConfig &config, const QString &key)
{
    const QVariant value = config.value(key);
    // For example "0x1A2B" and "1a2b" both read as 6699; "0x" alone leaves an empty text and
    // throws.
    QString text = value.toString().trimmed();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        text = text.mid(2);
    // Each character must be a digit or a to f in either case, so a sign, a space or "g" fails
    // before parsing.
    bool all_hex = !text.isEmpty();
    for (const QChar ch : text) {
        if (!ch.isDigit() &&
            !(ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f')))
            all_hex = false;
    }
    bool ok = false;
    // More than 16 hex digits overflow quint64, toULongLong reports failure and the read throws.
    const quint64 n = all_hex ? text.toULongLong(&ok, 16) : 0;
    if (!ok)
        throw FormatError(key + QStringLiteral(" is not a hexadecimal number: ") +
                          quoted(value.toString()));
    return n;
}

QString read_text(const FormatConfig &config, const QString &key)
{
    return config.value(key).toString();
}

QVariant restore_type(const SettingRule &rule, const QVariant &stored)
{
    // A key missing from the store gives the rule's default unchanged.
    if (!stored.isValid())
        return rule.default_value;
    switch (rule.type) {
    case SettingType::BOOLEAN: {
        if (stored.typeId() == QMetaType::Bool)
            return stored;
        if (is_text(stored) || is_integer(stored) || is_real(stored))
            return read_bool(FormatConfig{{rule.key, stored}}, rule.key, false);
        return stored;
    }
    case SettingType::NUMBER:
    case SettingType::SLIDER: {
        // Values that are already numbers, booleans or anything else that is not text pass through
        // untouched.
        if (!is_text(stored))
            return stored;
        const QString text = stored.toString().trimmed();
        bool ok = false;
        // The text is tried as a whole number first; "90" under a default of 90 gives int 90.
        const qlonglong whole = text.toLongLong(&ok, 10);
        if (ok) {
            // A real default keeps the type real, so "90" under a default of 90.5 gives 90.0.
            if (is_real(rule.default_value))
                return double(whole);
            if (whole >= std::numeric_limits<int>::min() &&
                whole <= std::numeric_limits<int>::max())
                return int(whole);
            // A whole number beyond int range stays a qlonglong instead of being cut down.
            return whole;
        }
        // "2.5" fails the whole-number parse and becomes 2.5 here.
        const double real = text.toDouble(&ok);
        if (ok && std::isfinite(real))
            return real;
        // Text such as "abc" stays text, and the makers' reads report it when they run.
        return stored.toString();
    }
    case SettingType::STRING:
    case SettingType::SELECT:
        // Numbers and booleans become text, for example 3 becomes "3" and true becomes "true".
        if (is_text(stored) || is_integer(stored) || is_real(stored) ||
            stored.typeId() == QMetaType::Bool)
            return stored.toString();
        return stored;
    }
    return stored;
}

} // namespace setting_values
