#pragma once

#include <QString>

// Text pieces shared by the formats' makers.
namespace format_text {

// Decimal, right-aligned with spaces to `width` characters; wider numbers are not cut.
QString padded(qint64 value, int width);

// Six upper-case hexadecimal digits (more when the value needs them).
QString hex6(quint64 value);

// The same two texts appended to `out` without temporaries; makers write thousands of them.
void append_padded(QString &out, qint64 value, int width);
void append_hex6(QString &out, quint64 value);

// Removes line feeds and tabs when !newline_format, then spaces when !space_padding.
QString finish(QString text, bool newline_format, bool space_padding);
// The same step on the part of `text` from `from` on, in place.
void finish_in_place(QString &text, qsizetype from, bool newline_format, bool space_padding);

QString without_line_breaks(QString text);
QString without_spaces(QString text);

} // namespace format_text
