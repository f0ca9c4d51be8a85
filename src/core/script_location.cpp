#include "core/script_location.h"

#include <QRegularExpression>

std::optional<ScriptLocation> find_script_location(QStringView text, qsizetype max_chars)
{
    // A file name ending in ".lua" (after any folders), a colon, the line, a colon.
    static const QRegularExpression pattern(
        QStringLiteral(R"(((?:[^\s"'<>()\[\]:]*/)?([^\s"'<>()\[\]/:]+\.lua)):(\d{1,9}):)"));
    const QStringView searched = text.left(max_chars);
    // Most lines name no script; the cheap test saves the expression for those that might.
    if (!searched.contains(QLatin1String(".lua:")))
        return std::nullopt;
    const QRegularExpressionMatch match = pattern.match(searched);
    if (!match.hasMatch())
        return std::nullopt;
    ScriptLocation location;
    location.file = match.captured(1);
    location.name = match.captured(2);
    location.line = match.captured(3).toInt();
    location.start = match.capturedStart(1);
    location.length = match.capturedEnd(3) - location.start;
    if (location.line < 1)
        return std::nullopt;
    return location;
}
