/*
 * Lookups scan the entries in order with same_key and stop at the first match, so their cost grows
 * with the table. Two numbers compare as doubles; any other keys match only when their types and
 * values are equal.
 */
#include "core/lua/lua_table_data.h"

#include "core/variant_kinds.h"

using variant_kinds::is_number;

bool LuaTableData::same_key(const QVariant &a, const QVariant &b)
{
    // An integer key 2 thus matches 2.0, but not the text "2".
    if (is_number(a) && is_number(b))
        return a.toDouble() == b.toDouble();
    if (a.typeId() != b.typeId())
        return false;
    return a == b;
}

QVariant LuaTableData::value(const QVariant &key) const
{
    for (const auto &[k, v] : entries) {
        if (same_key(k, key))
            return v;
    }
    return {};
}

bool LuaTableData::contains(const QVariant &key) const
{
    for (const auto &entry : entries) {
        if (same_key(entry.first, key))
            return true;
    }
    return false;
}

QVariantList LuaTableData::values() const
{
    QVariantList out;
    out.reserve(entries.size());
    for (const auto &entry : entries)
        out.append(entry.second);
    return out;
}
