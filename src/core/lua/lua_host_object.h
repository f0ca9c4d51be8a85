#pragma once

#include "core/lua/lua_args.h"

#include <QByteArray>
#include <QMetaType>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

// A C++ object that Lua sees as a handle (userdata). Methods answer both `obj:m(a)` and
// `obj.m(a)`: when the first argument is this object it is dropped before `lua_call` runs.
// Reading a name that is no method asks `lua_field`; assigning asks `lua_set_field`.
class LuaHostObject
{
public:
    virtual ~LuaHostObject() = default;

    virtual QByteArray lua_type_name() const { return QByteArrayLiteral("object"); }
    virtual bool lua_has_method(const QByteArray &name) const = 0;
    // Runs a method; `args` holds the arguments without the object. The list is the results,
    // in order (an empty list is no result). Throw LuaError to raise a Lua error.
    virtual QVariantList lua_call(const QByteArray &name, LuaArgs &args) = 0;
    virtual std::optional<QVariant> lua_field(const QByteArray &name) const
    {
        Q_UNUSED(name);
        return std::nullopt;
    }
    // False rejects the assignment with a Lua error.
    virtual bool lua_set_field(const QByteArray &name, const QVariant &value)
    {
        Q_UNUSED(name);
        Q_UNUSED(value);
        return false;
    }
};

using LuaObjectPtr = std::shared_ptr<LuaHostObject>;
Q_DECLARE_METATYPE(LuaObjectPtr)
