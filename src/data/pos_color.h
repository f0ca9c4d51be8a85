#pragma once

#include <QColor>
#include <QDebug>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

// Key/value entries of a point as scripts see it. Keys are either QString or int (array slots),
// so the bridge can push each key with its own Lua type.
using LuaTable = QList<QPair<QVariant, QVariant>>;

// One picked image point with its colour. -1 marks an unset coordinate or channel.
class PosColor
{
public:
    int x = -1;
    int y = -1;
    int r = -1;
    int g = -1;
    int b = -1;
    int idx = 0;
    int num = 1;
    QString text;
    std::optional<int> label_color;

    PosColor() = default;
    PosColor(int x, int y, int r, int g, int b) : x(x), y(y), r(r), g(g), b(b) {}

    static PosColor from_xy_rgb(int x, int y, int color);
    static PosColor undefined() { return PosColor(); }

    int getX() const { return x; }
    int getY() const { return y; }
    int getR() const { return r; }
    int getG() const { return g; }
    int getB() const { return b; }

    // Packed 0xRRGGBB; 0 while any channel is unset.
    int getRGB() const;
    int rgb() const { return getRGB(); }
    void rgb(int color) { setRGB(color); }
    void set_rgb(int color) { setRGB(color); }

    // Undefined means x, y and r are all -1; g and b are not looked at.
    bool isUndef() const { return x == -1 && y == -1 && r == -1; }
    bool is_undefined() const { return isUndef(); }

    void setXY(int new_x, int new_y);
    // Absolute, like setXY: scripts rely on it not adding an offset.
    void move(int new_x, int new_y) { setXY(new_x, new_y); }

    void setRGB(int color);
    void setRGB(int red, int green, int blue);
    // Script-call form: one packed colour or three channels; any other count changes nothing.
    void setRGB(const QList<int> &args);

    void setXYRGB(int new_x, int new_y, int color);
    void setXYRGB(int new_x, int new_y, int red, int green, int blue);
    // Script-call form: x, y, then one packed colour or three channels.
    void setXYRGB(const QList<int> &args);

    // A colour that stands out against this point's own colour.
    int getHaloRGB() const;
    int get_halo_rgb() const { return getHaloRGB(); }

    // An invalid QColor while a channel lies outside 0..255 (unset points included).
    QColor getColor() const;

    LuaTable to_lua_table() const;
    std::tuple<int, int, int> as_tuple() const { return {x, y, getRGB()}; }
    std::pair<int, int> as_xy_tuple() const { return {x, y}; }
    std::tuple<int, int, int> as_rgb_tuple() const { return {r, g, b}; }

    // Copies position and colour only; labels and script fields start afresh.
    PosColor clone() const { return PosColor(x, y, r, g, b); }

    // Position and colour decide equality; labels and script fields do not.
    bool operator==(const PosColor &other) const
    {
        return x == other.x && y == other.y && r == other.r && g == other.g && b == other.b;
    }
    bool operator!=(const PosColor &other) const { return !(*this == other); }

    qint64 hash() const;

    // "PosColor(undefined)" or "PosColor(x=12, y=34, rgb=0x0A0B0C)".
    QString to_string() const;
};

// Registers hand out their stored points, so changes made through these reach the register.
using PosColorPtr = std::shared_ptr<PosColor>;

inline size_t qHash(const PosColor &p, size_t seed = 0)
{
    return static_cast<size_t>(p.hash()) ^ seed;
}

QDebug operator<<(QDebug dbg, const PosColor &p);

template <> struct std::hash<PosColor>
{
    size_t operator()(const PosColor &p) const noexcept { return static_cast<size_t>(p.hash()); }
};
