/*
 * Builds and reads the picker's point texts: hex and point write coordinates with a 24-bit colour,
 * and parse_point reads that same shape back.
 */
#include "ui/modules/color_picker/color_text.h"

#include <QRegularExpression>

namespace color_text {

QString hex(int rgb)
{
    return QStringLiteral("0x%1").arg(static_cast<uint>(rgb) & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

QString point(int x, int y, int rgb)
{
    return QStringLiteral("%1, %2, %3").arg(x).arg(y).arg(hex(rgb));
}

QString xy(int x, int y)
{
    return QStringLiteral("%1, %2").arg(x).arg(y);
}

// Example: "12, 34, 0x1ff00aa" gives x 12, y 34 and rgb 0xff00aa, since the 32-bit value is cut to
// its low 24 bits.
std::optional<ParsedPoint> parse_point(const QString &text)
{
    static const QRegularExpression PATTERN(
        QStringLiteral("^([0-9]+)\\s*,\\s*([0-9]+)\\s*,\\s*0x([0-9A-Fa-f]+)"));
    const QRegularExpressionMatch m = PATTERN.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    bool ok_x = false;
    bool ok_y = false;
    bool ok_c = false;
    ParsedPoint p;
    p.x = m.capturedView(1).toInt(&ok_x);
    p.y = m.capturedView(2).toInt(&ok_y);
    const uint colour = m.capturedView(3).toUInt(&ok_c, 16);
    if (!ok_x || !ok_y || !ok_c)
        return std::nullopt;
    p.rgb = static_cast<int>(colour & 0xFFFFFFu);
    return p;
}

} // namespace color_text
