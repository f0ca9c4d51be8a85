/*
 * Backs LuaHostObject with two hash tables keyed by name: methods dispatch to stored callables,
 * and fields dispatch to a getter/setter pair. Adding a name again replaces the earlier entry,
 * because QHash::insert overwrites.
 */
#include "core/lua/lua_dynamic_object.h"

#include "core/lua/lua_error.h"

LuaDynamicObject::LuaDynamicObject(const QByteArray &type_name) : m_type_name(type_name) {}

void LuaDynamicObject::add_method(const QByteArray &name, LuaHostFunction fn)
{
    m_methods.insert(name, std::move(fn));
}

void LuaDynamicObject::add_field(const QByteArray &name, Getter getter, Setter setter)
{
    m_fields.insert(name, {std::move(getter), std::move(setter)});
}

QList<QByteArray> LuaDynamicObject::method_names() const
{
    return m_methods.keys();
}

bool LuaDynamicObject::lua_has_method(const QByteArray &name) const
{
    return m_methods.contains(name);
}

QVariantList LuaDynamicObject::lua_call(const QByteArray &name, LuaArgs &args)
{
    const auto it = m_methods.constFind(name);
    // A name registered with an empty callable is handled like an unknown name, so Lua gets a
    // LuaError and no std::bad_function_call.
    if (it == m_methods.cend() || !*it)
        throw LuaError(QStringLiteral("%1 has no method '%2'")
                           .arg(QString::fromUtf8(m_type_name), QString::fromUtf8(name)));
    return (*it)(args);
}

std::optional<QVariant> LuaDynamicObject::lua_field(const QByteArray &name) const
{
    const auto it = m_fields.constFind(name);
    // std::nullopt tells the caller the field does not exist, while a getter that returns an
    // invalid QVariant still counts as a value.
    if (it == m_fields.cend() || !it->first)
        return std::nullopt;
    return it->first();
}

bool LuaDynamicObject::lua_set_field(const QByteArray &name, const QVariant &value)
{
    const auto it = m_fields.constFind(name);
    // Fields added without a setter are read-only, and false lets the caller report the refused
    // assignment.
    if (it == m_fields.cend() || !it->second)
        return false;
    it->second(value);
    return true;
}
