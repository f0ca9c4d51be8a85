#pragma once

#include "core/lua/lua_value.h"
#include "data/pos_color.h"

// A point as scripts hold it: a handle on the stored point itself, so a script that changes a
// point it read from a register changes that register.
class PosColorObject : public LuaHostObject
{
public:
    explicit PosColorObject(PosColorPtr point);

    static LuaObjectPtr make(PosColorPtr point);
    // A handle on a copy, for points that belong to no register.
    static LuaObjectPtr make(const PosColor &point);
    // A handle value ready to return to Lua.
    static QVariant wrap(PosColorPtr point);
    static QVariant wrap(const PosColor &point);

    const PosColorPtr &point() const { return m_point; }

    QByteArray lua_type_name() const override { return QByteArrayLiteral("PosColor"); }
    bool lua_has_method(const QByteArray &name) const override;
    QVariantList lua_call(const QByteArray &name, LuaArgs &args) override;
    std::optional<QVariant> lua_field(const QByteArray &name) const override;
    bool lua_set_field(const QByteArray &name, const QVariant &value) override;

private:
    PosColorPtr m_point;
};
