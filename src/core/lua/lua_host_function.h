#pragma once

#include "core/lua/lua_args.h"

#include <QMetaType>
#include <QVariantList>

#include <functional>

// A C++ callable exposed to Lua as a function. The returned list is the Lua results in order
// (several values stay several results). Throwing LuaError (or any std::exception) raises a Lua
// error with its message in the calling script. The callable and what it captures are freed
// when Lua collects the function.
using LuaHostFunction = std::function<QVariantList(LuaArgs &)>;
Q_DECLARE_METATYPE(LuaHostFunction)
