/*
 * Holds the Lua source run once when the runtime starts. It marks the host with _IS_TOOL_HOST,
 * makes TR return its text unchanged, and defines toboolean so that nil, false, 0 and the empty
 * string read as false. It gives fixed answers for image queries and builds Legacy as tables whose
 * calls return fixed values or do nothing, except dispatchEvent, which calls its function.
 */
#include "core/lua/lua_runtime_prelude.h"

// string.split treats sep as the body of a character class: split("a,b;c", ",;") gives a, b and c,
// and the default %s splits on whitespace. string.trim keeps the text between leading and trailing
// spaces.
const char LUA_RUNTIME_PRELUDE[] = R"LUA(
_IS_TOOL_HOST = true
TR = function(s) return s end

function toboolean(v)
    return not (v == nil or v == false or v == 0 or v == "")
end

getImageSize = function() return 0, 0 end
getRectPNGData = function() return "" end

Legacy = {
    class = function(name)
        return { getDefault = function()
            return { getLanguage = function() return "zh" end }
        end }
    end,
    new = function(cls, ...)
        local path = ""
        if select("#", ...) > 0 and (...) ~= nil then path = (...) end
        return {
            getAbsolutePath = function() return path end,
            exists = function() return true end,
        }
    end,
    imple = function(...) return {} end,
    newThread = function(fn) return { start = function() end } end,
    newRunnable = function(fn) return fn end,
    newAction = function(fn) return fn end,
    newActionListener = function(fn) return fn end,
    dispatchEvent = function(fn) if fn then fn() end end,
}

local format, byte, gmatch = string.format, string.byte, string.gmatch

function string.toHex(s, upper, prefix)
    prefix = prefix or ""
    local pattern = upper and "%02X" or "%02x"
    local out = {}
    for i = 1, #s do
        out[i] = prefix .. format(pattern, byte(s, i))
    end
    return table.concat(out)
end

function string.split(s, sep)
    sep = sep or "%s"
    local out = {}
    for field in gmatch(s, "[^" .. sep .. "]+") do
        out[#out + 1] = field
    end
    return out
end

function string.trim(s)
    return (string.match(s, "^%s*(.-)%s*$"))
end
)LUA";
