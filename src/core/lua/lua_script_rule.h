#pragma once

#include "core/lua/lua_function_ref.h"

#include <QString>
#include <QVariant>

// One rule of a scripted format: its maker and, kept as Lua gave them, the optional
// double-click hook and menu.
struct LuaScriptRule
{
    LuaFunctionRef maker;
    QVariant double_click;
    QVariant menu;
    QString description;
};
