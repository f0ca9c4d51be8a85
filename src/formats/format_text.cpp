#include "formats/format_text.h"

namespace format_text {

QString padded(qint64 value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char(' '));
}

QString hex6(quint64 value)
{
    return QString::number(value, 16).toUpper().rightJustified(6, QLatin1Char('0'));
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

QString finish(QString text, bool newline_format, bool space_padding)
{
    if (!newline_format)
        text = without_line_breaks(std::move(text));
    if (!space_padding)
        text = without_spaces(std::move(text));
    return text;
}

} // namespace format_text
