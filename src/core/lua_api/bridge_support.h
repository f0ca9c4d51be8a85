#pragma once

#include "core/lua/lua_value.h"
#include "core/lua_api/pos_color_object.h"
#include "core/variant_kinds.h"
#include "data/pos_color.h"

#include <QList>
#include <QPoint>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// Argument and result conversions shared by the bridge's method groups.
namespace bridge_support {

inline int clamp_to_int(qlonglong v)
{
    return static_cast<int>(
        std::clamp<qlonglong>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// An "int" argument: numbers (or numeric text) truncated toward zero and clamped to int.
inline int int_arg(LuaArgs &args, int i)
{
    return clamp_to_int(args.to_int(i));
}

// A number assigned to an "int" field, read as int_arg reads arguments; no value for anything
// else (texts, booleans, NaN, infinities, magnitudes beyond 64 bits).
inline std::optional<int> int_value(const QVariant &v)
{
    if (!variant_kinds::is_number(v))
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return clamp_to_int(qlonglong(std::trunc(d)));
}

// A colour channel: 0 to 255, or -1 for unset.
inline int channel(int v)
{
    return std::clamp(v, -1, 255);
}

inline int int_arg(LuaArgs &args, int i, int def)
{
    return i < args.size() && !args.is_nil(i) ? int_arg(args, i) : def;
}

inline QString text_arg(LuaArgs &args, int i, const QString &def = QString())
{
    return i < args.size() && !args.is_nil(i) ? args.to_string(i) : def;
}

// A Lua array of point handles sharing the given points.
inline QVariantList point_array(const QList<PosColorPtr> &points)
{
    QVariantList list;
    list.reserve(points.size());
    for (const PosColorPtr &p : points)
        list.append(PosColorObject::wrap(p));
    return list;
}

inline QVariantList xy(const QPoint &p)
{
    return {p.x(), p.y()};
}

} // namespace bridge_support
