#pragma once

#include <QString>

// How a log message is shown: a message that is a JSON object or array comes out indented by
// two spaces per level (members in their own order, non-ASCII characters as themselves), then
// the escapes \\, \n, \t and \r become the characters they name.
namespace log_text {

QString prepare(const QString &message);

// The two steps on their own.
// The JSON re-indented, or no change when the message is not one JSON object or array.
QString indent_json(const QString &message);
// \\ → \, \n → line feed, \t → tab, \r → carriage return, left to right, so a doubled backslash
// never starts another sequence; other backslashes stay.
QString resolve_escapes(const QString &text);

} // namespace log_text
