/*
 * Builds a code format from a Lua script loaded through the runtime. The constructor reads the
 * returned table's name, description, settings entries, maker rules and single-point function,
 * then seeds the configuration from the parsed settings. generate_scripts turns the configuration
 * into a table keyed by setting label, runs all makers in one runtime call and attaches a maker to
 * each result that reruns that function alone. format_single calls the script's single-point
 * function and falls back to a fixed text when it is missing or fails. The helpers in the
 * anonymous namespace read the runtime's QVariant values.
 */
#include "formats/lua_custom_format.h"

#include "core/app_log.h"
#include "core/lua/lua_script_runtime.h"
#include "core/variant_kinds.h"
#include "data/pos_color.h"
#include "data/pos_list.h"
#include "formats/format_text.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include <cmath>
#include <exception>

namespace {

Q_LOGGING_CATEGORY(lcLuaFormat, "qrv.formats.lua")

using variant_kinds::is_number;

bool is_text(const QVariant &v)
{
    return v.typeId() == QMetaType::QString;
}

bool is_table(const QVariant &v)
{
    return v.typeId() == qMetaTypeId<LuaTableRef>();
}

// A value as the text a script author would expect (numbers without a trailing ".0").
QString value_text(const QVariant &v)
{
    if (!v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Fourteen significant digits in 'g' form print 2.0 as "2" and 0.1 as "0.1".
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 14);
    if (is_number(v) || is_text(v))
        return v.toString();
    // Tables, functions and other values throw; callers catch this per settings entry.
    throw std::runtime_error("value has no text form");
}

// The values of a table in traversal order; its own entries only, never what they lead to.
QVariantList table_values(const QVariant &v)
{
    // Only the table's direct values are read; nested tables stay as references.
    const LuaTableRef table = v.value<LuaTableRef>();
    QVariantList values;
    for (const QVariant &key : table.keys())
        values.append(table.get(key));
    return values;
}

// Empty means: nil, false, an empty text or an empty table.
bool is_empty_value(const QVariant &v)
{
    if (!v.isValid())
        return true;
    if (v.typeId() == QMetaType::Bool)
        return !v.toBool();
    if (is_text(v))
        return v.toString().isEmpty();
    if (is_table(v))
        return v.value<LuaTableRef>().keys().isEmpty();
    // Numbers are never empty, so a default of 0 still counts as a value.
    return false;
}

// A settings entry's values: a table's values in order, a text as its characters, any other
// value as itself.
QVariantList entry_values(const QVariant &v)
{
    // A text entry is split into single characters, so "ab" is read as label "a" with default "b".
    if (is_table(v))
        return table_values(v);
    if (is_text(v)) {
        QVariantList chars;
        for (const QChar ch : v.toString())
            chars.append(QString(ch));
        return chars;
    }
    return {v};
}

// A setting's options: a table's values in order, any single value (a text too) as itself.
QVariantList option_values(const QVariant &v)
{
    return is_table(v) ? table_values(v) : QVariantList{v};
}

// table[key] when `v` is a table, no value otherwise.
QVariant field(const QVariant &v, const char *key)
{
    return is_table(v) ? v.value<LuaTableRef>().get(key) : QVariant();
}

// A number truncated toward zero, or no value when `v` does not read as a number.
std::optional<qlonglong> whole_number(const QVariant &v)
{
    // Booleans are refused even though they convert to numbers, so true never becomes 1.
    if (v.typeId() == QMetaType::Bool || !v.isValid())
        return std::nullopt;
    bool ok = false;
    // Texts are trimmed first, so " 12 " reads as 12.
    const double d = is_text(v) ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    // Values beyond 9e15 are refused so the truncated double always fits the integer exactly.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 9.0e15)
        return std::nullopt;
    // Truncation goes toward zero: 3.7 gives 3 and -3.7 gives -3.
    return qlonglong(std::trunc(d));
}

// A region corner as the x/y table handed to the single-point function.
QVariantMap corner(const RegionPoint &p)
{
    return {{QStringLiteral("x"), p.x}, {QStringLiteral("y"), p.y}};
}

} // namespace

// Uses the process's shared runtime; the format keeps a reference to it, so the runtime must
// outlive the format.
LuaCustomFormat::LuaCustomFormat(const QString &path) : LuaCustomFormat(path, get_lua_runtime()) {}

LuaCustomFormat::LuaCustomFormat(const QString &path, LuaScriptRuntime &runtime)
    : m_runtime(runtime), m_file(path)
{
    // Only the fields of the format contract are read, so a cycle or a large table elsewhere in
    // what the script returns does not matter.
    QString error;
    QVariant table;
    // On a failed load the table stays invalid, every field below reads as no value and the format
    // keeps only its fallback name and description.
    if (auto loaded = m_runtime.load_custom_format(path, &error)) {
        table = QVariant::fromValue(*loaded);
    } else {
        // A failure without a message still leaves a non-empty load error.
        m_load_error = error.isEmpty() ? QStringLiteral("未知错误") : error;
        app_log(LogLevel::Error,
                QStringLiteral("加载格式失败 ") + path + QStringLiteral(": ") + error);
    }

    const QVariant name = field(table, "name");
    // Without a text name the file name minus its last suffix is used: "my.fmt.lua" becomes
    // "my.fmt".
    m_name = is_text(name) ? name.toString() : QFileInfo(path).completeBaseName();
    const QVariant description = field(table, "description");
    // The description falls back to the name.
    m_description = is_text(description) ? description.toString() : m_name;

    const QVariant formats = field(table, "formats");
    if (is_table(formats)) {
        // Settings come from formats.settingsRule.args; a missing level along that path simply
        // gives no settings.
        parse_settings(field(field(formats, "settingsRule"), "args"));
        parse_rules(field(formats, "makeScriptRules"));
        const QVariant single = field(formats, "singlePosFormatRule");
        if (single.typeId() == qMetaTypeId<LuaFunctionRef>())
            m_single_rule = single.value<LuaFunctionRef>();
    } else if (formats.isValid()) {
        // A missing formats field is silent; only a present value that is not a table is reported.
        qCWarning(lcLuaFormat).noquote()
            << QStringLiteral("[LuaFormat] %1: formats 不是表").arg(path);
    }
    // Runs after the settings are parsed, so the configuration starts at their defaults.
    init_config();
}

// "Line Width" becomes the key "line_width"; labels that differ only in case or spaces share one
// key.
QString LuaCustomFormat::key_from_label(const QString &label)
{
    QString key = label;
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    return key.toLower();
}

void LuaCustomFormat::parse_settings(const QVariant &args)
{
    if (!is_table(args))
        return;
    const QVariantList entries = table_values(args);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Each entry has its own try, so one entry that throws is logged and skipped while the
        // rest are parsed.
        try {
            const QVariant &entry = entries.at(i);
            if (is_empty_value(entry))
                continue;
            const QVariantList values = entry_values(entry);
            // An entry needs at least a label and a default; shorter ones are dropped without a
            // warning.
            if (values.size() < 2)
                continue;
            SettingRule rule;
            // An empty label is replaced by a numbered label from the entry's one-based position.
            rule.label = is_empty_value(values.at(0))
                             ? QStringLiteral("设置") + QString::number(i + 1)
                             : value_text(values.at(0));
            rule.key = key_from_label(rule.label);
            const QVariant def = values.at(1);
            // The third value, when present and not empty, supplies the options.
            const QVariantList options = values.size() > 2 && !is_empty_value(values.at(2))
                                             ? option_values(values.at(2))
                                             : QVariantList();
            // A boolean default makes a switch even when options are given.
            if (def.typeId() == QMetaType::Bool) {
                rule.type = SettingType::BOOLEAN;
                rule.default_value = def;
            } else if (!options.isEmpty()) {
                // Exactly two numeric options make a slider: {"Size", 5, {1, 10}} ranges from 1 to
                // 10 with default 5. Any other option list becomes a choice list.
                if (options.size() == 2 && is_number(options.at(0)) && is_number(options.at(1))) {
                    rule.type = SettingType::SLIDER;
                    rule.default_value = def;
                    rule.min_value = options.at(0).toDouble();
                    rule.max_value = options.at(1).toDouble();
                } else {
                    // Choice defaults and options are stored as texts, so a numeric choice 2 is
                    // offered as "2".
                    rule.type = SettingType::SELECT;
                    rule.default_value = value_text(def);
                    QStringList choices;
                    for (const QVariant &option : options)
                        choices.append(value_text(option));
                    rule.options = choices;
                }
            } else if (is_number(def)) {
                // A numeric default without options becomes a free number.
                rule.type = SettingType::NUMBER;
                rule.default_value = def;
            } else {
                rule.type = SettingType::STRING;
                rule.default_value = value_text(def);
            }
            m_settings.append(rule);
        } catch (const std::exception &e) {
            qCWarning(lcLuaFormat).noquote()
                << QStringLiteral("[LuaFormat] 解析设置项失败: ") + QString::fromUtf8(e.what());
        }
    }
}

// Each usable rule needs a table entry whose maker is a function; doubleClick and menu are kept as
// raw values.
void LuaCustomFormat::parse_rules(const QVariant &rules)
{
    if (!is_table(rules))
        return;
    for (const QVariant &entry : table_values(rules)) {
        if (is_empty_value(entry))
            continue;
        // Empty entries are skipped silently, other non-table entries with a warning.
        if (!is_table(entry)) {
            qCWarning(lcLuaFormat).noquote()
                << QStringLiteral("[LuaFormat] 解析规则失败: rule is a %1, not a table")
                       .arg(QString::fromLatin1(entry.typeName()));
            continue;
        }
        const QVariant maker = field(entry, "maker");
        if (maker.typeId() != qMetaTypeId<LuaFunctionRef>())
            continue;
        m_rules.append({maker.value<LuaFunctionRef>(), field(entry, "doubleClick"),
                        field(entry, "menu"), QString()});
    }
}

QVariantMap LuaCustomFormat::make_set_table() const
{
    QVariantMap set;
    for (const SettingRule &rule : m_settings) {
        // Unset keys fall back to the rule's default.
        QVariant value = get_config(rule.key, rule.default_value);
        // Number-like settings are handed to the script as whole numbers: a stored 3.7 arrives as
        // 3. An unreadable value falls back to the truncated default when that is numeric, else to
        // the default as is.
        if (rule.type == SettingType::SLIDER || rule.type == SettingType::NUMBER) {
            if (auto n = whole_number(value))
                value = *n;
            else if (auto d = whole_number(rule.default_value); d && is_number(rule.default_value))
                value = *d;
            else
                value = rule.default_value;
        }
        // The script's table is keyed by the setting's label, not by its configuration key.
        set.insert(rule.label, value);
    }
    return set;
}

QList<ScriptResult> LuaCustomFormat::generate_scripts(const PosList &poslist) const
{
    QList<ScriptResult> results;
    QVariantMap set;
    // When the table cannot be built, every rule gets the same error text and no runnable maker.
    try {
        set = make_set_table();
    } catch (const std::exception &e) {
        const QString error = QStringLiteral("Error: ") + QString::fromUtf8(e.what());
        for (int i = 0; i < m_rules.size(); ++i)
            results.append(ScriptResult{error, ScriptRule{}, i});
        return results;
    }
    QList<LuaFunctionRef> makers;
    for (const LuaScriptRule &lua_rule : m_rules)
        makers.append(lua_rule.maker);
    QStringList codes;
    // All makers run in one runtime call; if it throws, every rule gets that error text.
    try {
        codes = m_runtime.call_makers(makers, poslist, set);
    } catch (const std::exception &e) {
        const QString error = QStringLiteral("Error: ") + QString::fromUtf8(e.what());
        for (qsizetype i = 0; i < makers.size(); ++i)
            codes.append(error);
    }
    results.reserve(m_rules.size());
    for (int i = 0; i < m_rules.size(); ++i) {
        ScriptRule rule;
        // The maker holds a pointer to the runtime, so it may only be called while that runtime
        // lives.
        LuaScriptRuntime *runtime = &m_runtime;
        const LuaFunctionRef maker = makers.at(i);
        // This maker passes the configuration it is given straight to the script, not the
        // label-keyed table built above.
        rule.maker = [runtime, maker](const PosList &points, const FormatConfig &config) {
            return runtime->call_maker(maker, points, config);
        };
        // value(i) gives an empty text when the runtime returned fewer codes than there are
        // makers.
        results.append(ScriptResult{codes.value(i), rule, i});
    }
    return results;
}

QString LuaCustomFormat::format_single(const PosColor &pos, const PosList &poslist) const
{
    if (m_single_rule.valid()) {
        // The point as a table with its coordinates, combined colour and channels.
        const QVariantMap point{{QStringLiteral("x"), pos.x},     {QStringLiteral("y"), pos.y},
                                {QStringLiteral("c"), pos.rgb()}, {QStringLiteral("r"), pos.r},
                                {QStringLiteral("g"), pos.g},     {QStringLiteral("b"), pos.b}};
        QString error;
        // The function gets the point, the four region corners and the configuration keyed by
        // setting key.
        if (auto text =
                m_runtime.call_for_text(m_single_rule,
                                        {point, corner(poslist.a), corner(poslist.s),
                                         corner(poslist.x), corner(poslist.c), get_all_config()},
                                        &error))
            return *text;
        // A failed call is logged and falls through to the fixed text below.
        qCWarning(lcLuaFormat).noquote()
            << QStringLiteral("[LuaFormat] format_single 失败: ") + error;
    }
    using namespace format_text;
    // x 5, y 12 with colour 0xFF0000 gives "   5,   12, 0xFF0000".
    return padded(pos.x, 4) + QStringLiteral(", ") + padded(pos.y, 4) + QStringLiteral(", 0x") +
           hex6(quint64(pos.rgb()));
}
