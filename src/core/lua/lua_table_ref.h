#pragma once

#include "core/lua/lua_ref.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// A Lua table held by C++ and read by key. Nested tables come back as LuaTableRef values,
// functions as LuaFunctionRef and host objects as LuaObjectPtr. Reads use raw access (no
// metamethods run).
class LuaTableRef : public LuaRef
{
public:
    LuaTableRef() = default;
    LuaTableRef(lua_State *L, int index);

    QVariant get(const QVariant &key) const;
    QVariant get(const char *key) const { return get(QVariant(QString::fromUtf8(key))); }
    QVariant at(int lua_index) const { return get(QVariant(qlonglong(lua_index))); }
    // Throws LuaError when the value cannot be stored (e.g. a value nested too deeply).
    void set(const QVariant &key, const QVariant &value) const;
    bool contains(const QVariant &key) const;
    // The length operator (#t).
    int length() const;
    // Keys in traversal order.
    QVariantList keys() const;

    // Deep copies, converted as lua_convert::table_to_map / table_to_list. Throw LuaError for a
    // hostile table (cycle, nesting too deep, too large).
    QVariantMap to_map() const;
    QVariantList to_list() const;
    QVariant to_variant() const;
};
Q_DECLARE_METATYPE(LuaTableRef)
