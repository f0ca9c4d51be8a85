#include "core/lua/lua_maker_tables.h"

#include "core/lua/lua_stack_guard.h"
#include "core/variant_kinds.h"
#include "data/pos_list.h"

#include <algorithm>

namespace {

// The field names of a point, pushed once per build or check and reused.
const char *const POINT_KEYS[] = {"x", "y", "c", "r", "g", "b", "idx", "num"};
constexpr int POINT_FIELDS = 8;
constexpr int CORNER_FIELDS = 2; // x and y, the first two point keys

// Pushes the point keys; answers the stack index of the first.
int push_keys(lua_State *L)
{
    const int first = lua_gettop(L) + 1;
    for (const char *key : POINT_KEYS)
        lua_pushstring(L, key);
    return first;
}

void point_values(const PosColor &p, int *values)
{
    const int v[POINT_FIELDS] = {p.x, p.y, p.getRGB(), p.r, p.g, p.b, p.idx, p.num};
    std::copy(v, v + POINT_FIELDS, values);
}

const RegionPoint *corner(const PosList &poslist, int i)
{
    const RegionPoint *corners[] = {&poslist.a, &poslist.s, &poslist.x, &poslist.c};
    return corners[i];
}

const char *const CORNER_NAMES[] = {"a", "s", "x", "c"};

void push_numbers(lua_State *L, int keys, const int *values, int n)
{
    lua_createtable(L, 0, n);
    for (int k = 0; k < n; ++k) {
        lua_pushvalue(L, keys + k);
        lua_pushnumber(L, values[k]);
        lua_rawset(L, -3);
    }
}

bool has_metatable(lua_State *L, int index)
{
    if (!lua_getmetatable(L, index))
        return false;
    lua_pop(L, 1);
    return true;
}

int count_entries(lua_State *L, int table)
{
    int count = 0;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        ++count;
        lua_pop(L, 1);
    }
    return count;
}

// The order in which lua_next lists the keys of a table built with `count` hash slots and the
// keys at `keys` set in turn: the same for every table built that way. Entry j is the index
// (into the keys) of the j-th key listed.
void traversal_order(lua_State *L, int keys, int count, int *order)
{
    lua_createtable(L, 0, count);
    const int probe = lua_gettop(L);
    for (int k = 0; k < count; ++k) {
        lua_pushvalue(L, keys + k);
        lua_pushboolean(L, 1);
        lua_rawset(L, probe);
    }
    int j = 0;
    lua_pushnil(L);
    while (lua_next(L, probe)) {
        lua_pop(L, 1);
        for (int k = 0; k < count; ++k) {
            if (lua_rawequal(L, -1, keys + k))
                order[j] = k;
        }
        ++j;
    }
    lua_settop(L, probe - 1);
}

// The table at `table` is a plain table listing exactly these number fields, in the order a
// freshly built one lists them. Anything else, a reordering after a change included, counts as
// changed. Pops nothing; may leave values above `table`.
bool numbers_intact(lua_State *L, int table, int keys, const int *order, const int *values,
                    int count)
{
    if (!lua_istable(L, table) || has_metatable(L, table))
        return false;
    lua_pushnil(L);
    for (int j = 0; j < count; ++j) {
        if (!lua_next(L, table))
            return false;
        const int k = order[j];
        if (!lua_rawequal(L, -2, keys + k) || lua_type(L, -1) != LUA_TNUMBER ||
            lua_tonumber(L, -1) != values[k])
            return false;
        lua_pop(L, 1);
    }
    return !lua_next(L, table);
}

// The value at the top of the stack is the boolean, number or text `value`.
bool scalar_intact(lua_State *L, const QVariant &value)
{
    if (value.typeId() == QMetaType::Bool)
        return lua_isboolean(L, -1) && bool(lua_toboolean(L, -1)) == value.toBool();
    if (variant_kinds::is_number(value))
        return lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) == value.toDouble();
    if (value.typeId() != QMetaType::QString || lua_type(L, -1) != LUA_TSTRING)
        return false;
    size_t len = 0;
    const char *s = lua_tolstring(L, -1, &len);
    return QByteArray::fromRawData(s, qsizetype(len)) == value.toString().toUtf8();
}

} // namespace

namespace lua_maker_tables {

void push_poslist(lua_State *L, const PosList &poslist)
{
    const int keys = push_keys(L);
    const int n = int(poslist.size());
    lua_createtable(L, n, 4);
    const int list = lua_gettop(L);
    int values[POINT_FIELDS];
    for (int i = 0; i < n; ++i) {
        point_values(poslist.at(i), values);
        push_numbers(L, keys, values, POINT_FIELDS);
        lua_rawseti(L, list, i + 1);
    }
    for (int i = 0; i < 4; ++i) {
        const int xy[CORNER_FIELDS] = {corner(poslist, i)->x, corner(poslist, i)->y};
        push_numbers(L, keys, xy, CORNER_FIELDS);
        lua_setfield(L, list, CORNER_NAMES[i]);
    }
    lua_replace(L, keys);
    lua_settop(L, keys);
}

bool poslist_intact(lua_State *L, int index, const PosList &poslist)
{
    LuaStackGuard guard(L);
    const int list = lua_gettop(L) + 1;
    lua_pushvalue(L, index);
    if (!lua_istable(L, list) || has_metatable(L, list))
        return false;
    const int keys = push_keys(L);
    const int corner_names = lua_gettop(L) + 1;
    for (const char *name : CORNER_NAMES)
        lua_pushstring(L, name);
    int point_order[POINT_FIELDS];
    int xy_order[CORNER_FIELDS];
    int corner_order[4];
    traversal_order(L, keys, POINT_FIELDS, point_order);
    traversal_order(L, keys, CORNER_FIELDS, xy_order);
    traversal_order(L, corner_names, 4, corner_order);

    // One pass over the list: the points 1..n in order, then the four corners.
    const int n = int(poslist.size());
    int values[POINT_FIELDS];
    const int key = lua_gettop(L) + 1;
    lua_pushnil(L);
    for (int i = 0; i < n; ++i) {
        if (!lua_next(L, list) || lua_type(L, key) != LUA_TNUMBER || lua_tonumber(L, key) != i + 1)
            return false;
        point_values(poslist.at(i), values);
        if (!numbers_intact(L, key + 1, keys, point_order, values, POINT_FIELDS))
            return false;
        lua_settop(L, key);
    }
    for (int i = 0; i < 4; ++i) {
        const int which = corner_order[i];
        if (!lua_next(L, list) || !lua_rawequal(L, key, corner_names + which))
            return false;
        const int xy[CORNER_FIELDS] = {corner(poslist, which)->x, corner(poslist, which)->y};
        if (!numbers_intact(L, key + 1, keys, xy_order, xy, CORNER_FIELDS))
            return false;
        lua_settop(L, key);
    }
    return !lua_next(L, list);
}

bool map_intact(lua_State *L, int index, const QVariantMap &map)
{
    LuaStackGuard guard(L);
    const int table = lua_gettop(L) + 1;
    lua_pushvalue(L, index);
    if (!lua_istable(L, table) || has_metatable(L, table) ||
        count_entries(L, table) != int(map.size()))
        return false;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        lua_pushlstring(L, key.constData(), size_t(key.size()));
        lua_rawget(L, table);
        const QVariant &value = it.value();
        if (!scalar_intact(L, value))
            return false;
        lua_pop(L, 1);
    }
    return true;
}

} // namespace lua_maker_tables
