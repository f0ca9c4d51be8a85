/*
 * Text helpers for the format makers: right-aligned decimals and at-least-six-digit upper-case
 * hex, each built in a small stack buffer and appended in one call, plus removal of line feeds,
 * tabs and spaces. finish_in_place filters characters by compacting the string in place, and the
 * value-returning functions wrap the in-place ones.
 */
#include "formats/format_text.h"

namespace format_text {

void append_padded(QString &out, qint64 value, int width)
{
    // Twenty digits and a sign cover every 64-bit value, so 24 characters always suffice.
    char digits[24];
    int at = sizeof(digits);
    const bool negative = value < 0;
    // Negating in unsigned arithmetic handles the most negative 64-bit value, which has no
    // positive signed counterpart.
    quint64 magnitude = negative ? 0 - quint64(value) : quint64(value);
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        digits[--at] = '-';
    // Digits are written backwards from the end; -42 at width 5 gives length 3 and two leading
    // spaces, "  -42".
    const int length = int(sizeof(digits)) - at;
    for (int i = length; i < width; ++i)
        out.append(QLatin1Char(' '));
    out.append(QLatin1StringView(digits + at, length));
}

void append_hex6(QString &out, quint64 value)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    // Sixteen hex digits hold any 64-bit value.
    char digits[16];
    int at = sizeof(digits);
    do {
        digits[--at] = HEX[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // Zeros pad on the left up to six digits: 0xABC becomes "000ABC", and longer values keep all
    // their digits.
    while (int(sizeof(digits)) - at < 6)
        digits[--at] = '0';
    out.append(QLatin1StringView(digits + at, int(sizeof(digits)) - at));
}

QString padded(qint64 value, int width)
{
    QString out;
    append_padded(out, value, width);
    return out;
}

QString hex6(quint64 value)
{
    QString out;
    append_hex6(out, value);
    return out;
}

QString without_line_breaks(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\t'));
    return text;
}

QString without_spaces(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

void finish_in_place(QString &text, qsizetype from, bool newline_format, bool space_padding)
{
    // With both options on nothing is removed, so the text is left as it is.
    if (newline_format && space_padding)
        return;
    QChar *data = text.data();
    // Kept characters are copied down over removed ones, so one pass works without a second
    // buffer: "1, 2\n" with both options off becomes "1,2".
    qsizetype write = from;
    for (qsizetype read = from; read < text.size(); ++read) {
        const QChar ch = data[read];
        if (!newline_format && (ch == QLatin1Char('\n') || ch == QLatin1Char('\t')))
            continue;
        if (!space_padding && ch == QLatin1Char(' '))
            continue;
        data[write++] = ch;
    }
    // The tail left behind by the compaction is cut off.
    text.truncate(write);
}

QString finish(QString text, bool newline_format, bool space_padding)
{
    finish_in_place(text, 0, newline_format, space_padding);
    return text;
}

} // namespace format_text
