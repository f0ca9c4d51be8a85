#pragma once

#include <QString>

#include <optional>

// The colour and point texts the picker shows and copies.
namespace color_text {

// "0x" and six lower-case hexadecimal digits; bits above 23 are dropped.
QString hex(int rgb);
// "{x}, {y}, 0x{rgb:06x}"
QString point(int x, int y, int rgb);
// "{x}, {y}"
QString xy(int x, int y);

struct ParsedPoint
{
    int x = 0;
    int y = 0;
    int rgb = 0;
};

// Reads a register row's text back: after trimming, a decimal x, a comma, a decimal y, a comma,
// "0x" (lower-case x) and hexadecimal digits, blanks allowed round the commas; anything after
// the digits is ignored. No value for any other text, for coordinates that do not fit an int,
// and for colours wider than 32 bits (a colour keeps its low 24 bits).
std::optional<ParsedPoint> parse_point(const QString &text);

} // namespace color_text
