#pragma once

#include <QString>
#include <QStringView>

// How a log message is shown: a message that is a JSON object or array comes out indented by
// two spaces per level (members in their own order, non-ASCII characters as themselves), then
// the escapes \\, \n, \t and \r become the characters they name.
namespace log_text {

// What one log line shows at most: longer messages are cut (see cap()) before anything else is
// done with them, so a huge line costs the view no more than this.
inline constexpr qsizetype MAX_LINE_CHARS = 64 * 1024;

// The JSON layout and the escapes of a message within MAX_LINE_CHARS, capped again (a layout
// may grow it); a longer message is cap()ped first and only its escapes are resolved.
QString prepare(const QString &message);

// The message when it has at most `max_chars` characters; otherwise its first `max_chars` (a
// character pair never split) and " …(N 字节已省略)", N the UTF-8 size of the rest. A message
// that ends in such a note already is counted with the bytes its note names.
QString cap(QStringView message, qsizetype max_chars = MAX_LINE_CHARS);
// The same; a message short enough comes back shared, not copied.
QString cap(const QString &message, qsizetype max_chars = MAX_LINE_CHARS);

// The two steps on their own.
// The JSON re-indented, or no change when the message is not one JSON object or array, or when
// the layout would come out longer than `max_chars`.
QString indent_json(const QString &message, qsizetype max_chars = 4 * MAX_LINE_CHARS);
// \\ → \, \n → line feed, \t → tab, \r → carriage return, left to right, so a doubled backslash
// never starts another sequence; other backslashes stay.
QString resolve_escapes(const QString &text);

} // namespace log_text
