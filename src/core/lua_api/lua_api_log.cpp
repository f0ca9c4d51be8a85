/*
 * Defines the logging category lcLuaApi under the name qrv.luaapi.
 */
#include "core/lua_api/lua_api_log.h"

Q_LOGGING_CATEGORY(lcLuaApi, "qrv.luaapi")
