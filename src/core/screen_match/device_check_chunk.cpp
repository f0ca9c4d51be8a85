/*
 * Builds the Lua chunk that runs a check body on the device, and parses the log line that chunk
 * prints back. build() fills the chunk's two placeholders with the escaped token and body. parse()
 * finds MARKER anywhere in a log line and splits the rest on "|". For an ok report it turns the
 * type/text pairs of the first two results back into QVariants for verdict_from_values; for an
 * error report it takes everything from the seventh field on as the message.
 */
#include "core/screen_match/device_check_chunk.h"

#include "core/lua_api/string_helpers.h"

namespace device_check_chunk {

namespace {

// Fields: token, "ok" or "error", the type and text of the first two results, the message.
// Numbers go as %.17g so they come back exactly; the message is last and may hold "|".
const char CHUNK[] = R"lua(do
local token, body = "%1", "%2"
local report = (type(nLog) == "function") and nLog or print
local function field(v)
    local t = type(v)
    if t == "number" then return "number", string.format("%.17g", v) end
    if t == "boolean" then return "boolean", tostring(v) end
    return "other", ""
end
local check, err = loadstring(body, "=check")
if not check then
    report("QRVCHECK|" .. token .. "|error|other||other||" .. string.gsub(tostring(err), "[\r\n]", " "))
else
    local ok, a, b = pcall(check)
    if not ok then
        report("QRVCHECK|" .. token .. "|error|other||other||" .. string.gsub(tostring(a), "[\r\n]", " "))
    else
        local ta, va = field(a)
        local tb, vb = field(b)
        report("QRVCHECK|" .. token .. "|ok|" .. ta .. "|" .. va .. "|" .. tb .. "|" .. vb .. "|")
    end
end
end)lua";

// Rebuilds one result from its two fields. "boolean" gives true only for the text "true". "number"
// gives a double, or an invalid QVariant when the text does not parse. "other" gives an invalid
// QVariant.
QVariant field_value(const QString &type, const QString &text)
{
    if (type == QLatin1String("boolean"))
        return text == QLatin1String("true");
    if (type == QLatin1String("number")) {
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    return {};
}

} // namespace

// Both values are filled in one arg() call, so a "%2" inside the escaped token is not replaced by
// the body.
QString build(const QByteArray &body, const QString &token)
{
    return QString::fromUtf8(CHUNK)
        .arg(string_helpers::escape_lua_string(token),
             string_helpers::escape_lua_string(QString::fromUtf8(body)));
}

std::optional<Report> parse(const QString &line)
{
    // The marker need not start the line; whatever the device's log puts in front of it is
    // skipped.
    const qsizetype start = line.indexOf(QLatin1String(MARKER));
    if (start < 0)
        return std::nullopt;
    // sizeof(MARKER) counts the closing NUL, hence the - 1. For example, "x
    // QRVCHECK|t|ok|number|1|other||" splits into t, ok, number, 1, other, "", "".
    const QStringList fields =
        line.mid(start + qsizetype(sizeof(MARKER)) - 1).split(QLatin1Char('|'));
    // A report has at least seven fields: token, outcome, two type/text pairs and the message. A
    // line cut short is not a report.
    if (fields.size() < 7)
        return std::nullopt;
    Report report;
    report.token = fields[0];
    if (fields[1] == QLatin1String("error")) {
        report.verdict.outcome = screen_match::CheckVerdict::Outcome::ERROR;
        // The message may itself hold "|", so every field from the seventh on is joined back
        // together.
        report.verdict.error = fields.mid(6).join(QLatin1Char('|')).trimmed();
        return report;
    }
    if (fields[1] != QLatin1String("ok"))
        return std::nullopt;
    // A success uses only fields 2 to 5; the empty message field is ignored.
    report.verdict = screen_match::verdict_from_values(field_value(fields[2], fields[3]),
                                                       field_value(fields[4], fields[5]));
    return report;
}

} // namespace device_check_chunk
