#pragma once

#include "core/lua/lua_host_function.h"
#include "core/lua/lua_host_object.h"

#include <QHash>

#include <functional>

// A host object assembled from callables: each method a LuaHostFunction (it receives the
// arguments without the object), each field a getter and an optional setter.
//
//     auto obj = std::make_shared<LuaDynamicObject>("point");
//     obj->add_method("getX", [p](LuaArgs &) { return QVariantList{p->x}; });
//     obj->add_field("x", [p] { return QVariant(p->x); }, [p](const QVariant &v) { p->x =
//     v.toInt(); });
class LuaDynamicObject : public LuaHostObject
{
public:
    using Getter = std::function<QVariant()>;
    using Setter = std::function<void(const QVariant &)>;

    explicit LuaDynamicObject(const QByteArray &type_name = QByteArrayLiteral("object"));

    void add_method(const QByteArray &name, LuaHostFunction fn);
    void add_field(const QByteArray &name, Getter getter, Setter setter = nullptr);
    QList<QByteArray> method_names() const;

    QByteArray lua_type_name() const override { return m_type_name; }
    bool lua_has_method(const QByteArray &name) const override;
    QVariantList lua_call(const QByteArray &name, LuaArgs &args) override;
    std::optional<QVariant> lua_field(const QByteArray &name) const override;
    bool lua_set_field(const QByteArray &name, const QVariant &value) override;

private:
    QByteArray m_type_name;
    QHash<QByteArray, LuaHostFunction> m_methods;
    QHash<QByteArray, std::pair<Getter, Setter>> m_fields;
};
