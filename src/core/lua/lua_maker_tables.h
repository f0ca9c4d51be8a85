#pragma once

#include <QVariantMap>

#include <lua.hpp>

class PosList;

// The tables a format maker receives, and the check that a maker left them as they were built.
// Every maker must see the pristine tables; checking is cheaper than building them again, so a
// run builds them once and again only after a maker has changed them.
namespace lua_maker_tables {

// The poslist table: entries 1..n with x, y, c, r, g, b, idx, num, and the corners a, s, x, c
// with x and y.
void push_poslist(lua_State *L, const PosList &poslist);

// True when the table at `index` is still exactly what push_poslist built from `poslist`: the
// same keys and values everywhere, no metatables.
bool poslist_intact(lua_State *L, int index, const PosList &poslist);

// True when the table at `index` still holds exactly the entries of `map` (as
// lua_convert::push_map built it) and has no metatable. Maps with values other than booleans,
// numbers and texts are never reported intact.
bool map_intact(lua_State *L, int index, const QVariantMap &map);

} // namespace lua_maker_tables
