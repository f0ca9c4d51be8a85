#pragma once

#include "core/lua/lua_value.h"
#include "core/lua_api/pos_color_object.h"
#include "data/pos_color.h"

#include <QList>
#include <QPoint>
#include <QVariant>

#include <limits>

// Argument and result conversions shared by the bridge's method groups.
namespace bridge_support {

// An "int" argument: numbers (or numeric text) truncated toward zero and clamped to int.
inline int int_arg(LuaArgs &args, int i)
{
    const qlonglong v = args.to_int(i);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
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
