/*
 * Exposes a shared PosColor to Lua as a host object. Method calls, field reads and field writes
 * all act on the one pointed-to point, so a change made from Lua is seen by every holder of that
 * pointer. lua_call dispatches on the method name, and lua_has_method answers from a fixed name
 * set that must list exactly the names lua_call handles. Colour values written from Lua pass
 * through channel() before they are stored.
 */
#include "core/lua_api/pos_color_object.h"

#include "core/lua_api/bridge_support.h"

#include <QSet>

using namespace bridge_support;

namespace {

const QSet<QByteArray> &method_names()
{
    // The snake_case names is_undefined and get_halo_rgb are aliases that lua_call sends to the
    // same branches as isUndef and getHaloRGB.
    static const QSet<QByteArray> names = {
        "getX",     "getY",       "getR",     "getG",         "getB",
        "getRGB",   "isUndef",    "setXY",    "move",         "setRGB",
        "setXYRGB", "getHaloRGB", "toString", "is_undefined", "get_halo_rgb",
    };
    return names;
}

// setXYRGB's arguments: x and y, then either one colour or three channels.
QList<int> xy_rgb_args(LuaArgs &args)
{
    QList<int> values;
    for (int i = 0; i < args.size(); ++i)
        values.append(int_arg(args, i));
    // Only the five-argument form (x, y, r, g, b) passes its last three through channel(); any
    // other count is forwarded as read, e.g. (x, y, rgb) keeps the packed colour.
    if (values.size() == 5)
        for (int i = 2; i < 5; ++i)
            values[i] = channel(values[i]);
    return values;
}

// setRGB's arguments: one colour or three channels.
QList<int> rgb_args(LuaArgs &args)
{
    QList<int> values;
    for (int i = 0; i < args.size(); ++i)
        values.append(args.size() == 3 ? channel(int_arg(args, i)) : int_arg(args, i));
    return values;
}

} // namespace

PosColorObject::PosColorObject(PosColorPtr point)
    : m_point(point ? std::move(point) : std::make_shared<PosColor>())
{
}

LuaObjectPtr PosColorObject::make(PosColorPtr point)
{
    return std::make_shared<PosColorObject>(std::move(point));
}

LuaObjectPtr PosColorObject::make(const PosColor &point)
{
    // The handle points at a copy, so changes made from Lua never reach `point`.
    return make(std::make_shared<PosColor>(point));
}

QVariant PosColorObject::wrap(PosColorPtr point)
{
    // The handle is wrapped in a QVariant so it can go back to Lua as a host object.
    return QVariant::fromValue(make(std::move(point)));
}

QVariant PosColorObject::wrap(const PosColor &point)
{
    return QVariant::fromValue(make(point));
}

bool PosColorObject::lua_has_method(const QByteArray &name) const
{
    return method_names().contains(name);
}

QVariantList PosColorObject::lua_call(const QByteArray &name, LuaArgs &args)
{
    PosColor &p = *m_point;
    if (name == "getX")
        return {p.getX()};
    if (name == "getY")
        return {p.getY()};
    if (name == "getR")
        return {p.getR()};
    if (name == "getG")
        return {p.getG()};
    if (name == "getB")
        return {p.getB()};
    if (name == "getRGB")
        return {p.getRGB()};
    if (name == "isUndef" || name == "is_undefined")
        return {p.isUndef()};
    if (name == "getHaloRGB" || name == "get_halo_rgb")
        return {p.getHaloRGB()};
    if (name == "toString")
        return {p.to_string()};
    // move is an alias of setXY; both read x and then y.
    if (name == "setXY" || name == "move") {
        p.setXY(int_arg(args, 0), int_arg(args, 1));
        return {};
    }
    if (name == "setRGB") {
        p.setRGB(rgb_args(args));
        return {};
    }
    if (name == "setXYRGB") {
        p.setXYRGB(xy_rgb_args(args));
        return {};
    }
    throw LuaError(QStringLiteral("PosColor has no method '%1'").arg(QString::fromUtf8(name)));
}

std::optional<QVariant> PosColorObject::lua_field(const QByteArray &name) const
{
    // Fields read the stored members directly, without the conversions the get methods may apply.
    const PosColor &p = *m_point;
    if (name == "x")
        return QVariant(p.x);
    if (name == "y")
        return QVariant(p.y);
    if (name == "r")
        return QVariant(p.r);
    if (name == "g")
        return QVariant(p.g);
    if (name == "b")
        return QVariant(p.b);
    if (name == "text")
        return QVariant(p.text);
    return std::nullopt;
}

bool PosColorObject::lua_set_field(const QByteArray &name, const QVariant &value)
{
    PosColor &p = *m_point;
    // text takes any value, converted with toString, whereas the numeric fields need a value that
    // int_value accepts.
    if (name == "text") {
        p.text = value.toString();
        return true;
    }
    const std::optional<int> v = int_value(value);
    // A value that int_value rejects leaves the point unchanged and reports false, the same answer
    // as an unknown field name.
    if (!v)
        return false;
    // x and y are stored as given, while r, g and b go through channel() just as in setRGB.
    if (name == "x")
        p.x = *v;
    else if (name == "y")
        p.y = *v;
    else if (name == "r")
        p.r = channel(*v);
    else if (name == "g")
        p.g = channel(*v);
    else if (name == "b")
        p.b = channel(*v);
    else
        return false;
    return true;
}
