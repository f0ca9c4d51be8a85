#pragma once

#include "core/lua/lua_ref.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>

// The outcome of calling Lua from C++: the results in order, or the error message.
struct LuaCallResult
{
    bool ok = false;
    QVariantList values;
    QString error;

    // One result as that value, several as a QVariantList, none as an invalid QVariant.
    QVariant value() const;
};

// A Lua function held by C++ (a format's maker, a callback). Calls are protected: a Lua error, a
// time-out or a memory failure comes back as an error message and the state stays usable.
class LuaFunctionRef : public LuaRef
{
public:
    LuaFunctionRef() = default;
    LuaFunctionRef(lua_State *L, int index);

    // Arguments are pushed with lua_convert::push; results come back as handle values
    // (tables as LuaTableRef, functions as LuaFunctionRef, host objects as LuaObjectPtr).
    LuaCallResult call(const QVariantList &args = {}) const;
};
Q_DECLARE_METATYPE(LuaFunctionRef)
