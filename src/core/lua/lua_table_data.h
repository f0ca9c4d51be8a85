#pragma once

#include <QList>
#include <QMetaType>
#include <QVariant>

#include <utility>

// A Lua table copied into C++ with its keys as they were (integers stay integers, strings stay
// strings) and its entries in Lua's traversal order. Nested tables are LuaTableData values,
// functions LuaFunctionRef values.
struct LuaTableData
{
    QList<std::pair<QVariant, QVariant>> entries;

    bool isEmpty() const { return entries.isEmpty(); }
    qsizetype size() const { return entries.size(); }
    // The value under `key` (integer keys match any whole number), invalid when absent.
    QVariant value(const QVariant &key) const;
    QVariant value(const char *key) const { return value(QVariant(QString::fromUtf8(key))); }
    bool contains(const QVariant &key) const;
    // The values in entry order.
    QVariantList values() const;

    static bool same_key(const QVariant &a, const QVariant &b);
};
Q_DECLARE_METATYPE(LuaTableData)
