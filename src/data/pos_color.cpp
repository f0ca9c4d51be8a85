/*
 * Implements PosColor's conversions: packing and unpacking 0xRRGGBB, the script-call forms chosen
 * by argument count, a contrast colour, the table scripts see, a hash and a text form.
 */
#include "data/pos_color.h"

#include <algorithm>
#include <cstdlib>

namespace {

int halo_channel(int c)
{
    // Each channel is inverted, and mid-grey results are pushed to an extreme. c=100 gives v=155
    // and d=28, so 0. c=200 gives v=55 and d=72, so 255. c=10 gives 245, and an unset -1 clamps to
    // 0, which gives 255.
    const int v = 255 - std::clamp(c, 0, 255);
    const int d = std::abs(v - 127);
    if (d < 30) {
        return 0;
    }
    if (d < 100) {
        return 255;
    }
    return v;
}

} // namespace

PosColor PosColor::from_xy_rgb(int x, int y, int color)
{
    PosColor p;
    p.setXYRGB(x, y, color);
    return p;
}

int PosColor::getRGB() const
{
    // Any unset channel makes the packed colour 0, the same as black.
    if (r < 0 || g < 0 || b < 0) {
        return 0;
    }
    return (r << 16) | (g << 8) | b;
}

void PosColor::setXY(int new_x, int new_y)
{
    x = new_x;
    y = new_y;
}

void PosColor::setRGB(int color)
{
    // Only the low three bytes are used, so 0x12345678 gives r=0x34, g=0x56 and b=0x78.
    r = (color >> 16) & 0xFF;
    g = (color >> 8) & 0xFF;
    b = color & 0xFF;
}

void PosColor::setRGB(int red, int green, int blue)
{
    r = red;
    g = green;
    b = blue;
}

void PosColor::setRGB(const QList<int> &args)
{
    if (args.size() == 1) {
        setRGB(args[0]);
    } else if (args.size() == 3) {
        setRGB(args[0], args[1], args[2]);
    }
}

void PosColor::setXYRGB(int new_x, int new_y, int color)
{
    setXY(new_x, new_y);
    setRGB(color);
}

void PosColor::setXYRGB(int new_x, int new_y, int red, int green, int blue)
{
    setXY(new_x, new_y);
    setRGB(red, green, blue);
}

void PosColor::setXYRGB(const QList<int> &args)
{
    if (args.size() < 2) {
        return;
    }
    setXY(args[0], args[1]);
    // With exactly two arguments the colour is unchanged, because setRGB ignores an empty list.
    setRGB(args.mid(2));
}

int PosColor::getHaloRGB() const
{
    return (halo_channel(r) << 16) | (halo_channel(g) << 8) | halo_channel(b);
}

QColor PosColor::getColor() const
{
    const auto in_range = [](int c) { return c >= 0 && c <= 255; };
    if (!in_range(r) || !in_range(g) || !in_range(b)) {
        return QColor();
    }
    return QColor(r, g, b);
}

LuaTable PosColor::to_lua_table() const
{
    const int c = getRGB();
    // Both named keys and array slots 1 to 3 are filled, so a script can read p.x or p[1] alike.
    return {
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("c"), c},
        {QStringLiteral("r"), r},
        {QStringLiteral("g"), g},
        {QStringLiteral("b"), b},
        {1, x},
        {2, y},
        {3, c},
        {QStringLiteral("undef"), isUndef()},
    };
}

qint64 PosColor::hash() const
{
    // Unsigned arithmetic wraps like the 64-bit reference formula instead of overflowing.
    const auto u = [](int v) { return static_cast<quint64>(static_cast<qint64>(v)); };
    // The multipliers mix all six values into the hash. Since equality compares x, y, r, g and b,
    // equal points hash alike.
    quint64 h = (u(x) + 1) * 17;
    h = 31 * h + u(y);
    h = 35 * h + u(getRGB());
    h = 37 * h + u(r);
    h = 41 * h + u(g);
    h = 43 * h + u(b);
    return static_cast<qint64>(h);
}

QString PosColor::to_string() const
{
    if (isUndef()) {
        return QStringLiteral("PosColor(undefined)");
    }
    // The hex digits are padded to six, so 0x0A0B0C prints as 0A0B0C rather than A0B0C.
    return QStringLiteral("PosColor(x=%1, y=%2, rgb=0x%3)")
        .arg(x)
        .arg(y)
        .arg(QString::number(getRGB(), 16).toUpper().rightJustified(6, QLatin1Char('0')));
}

QDebug operator<<(QDebug dbg, const PosColor &p)
{
    // The saver restores the stream's quoting and spacing once the point is written.
    QDebugStateSaver saver(dbg);
    dbg.noquote().nospace() << p.to_string();
    return dbg;
}
