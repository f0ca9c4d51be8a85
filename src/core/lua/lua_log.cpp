/*
 * Defines the qrv.lua logging category that carries the Lua host's diagnostics.
 */
#include "core/lua/lua_log.h"

Q_LOGGING_CATEGORY(lcLua, "qrv.lua")
