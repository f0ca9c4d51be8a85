-- Argument checking for API-style Lua functions. Every checker raises an error that names the
-- argument and the calling function, pointing at the caller of that function:
--   local argth = require("scripts.argth")
--   local function move(x, y)
--       argth.int(x, 1, "move"); argth.int(y, 2, "move")
--   end
local argth = {}

local function kind_of(value)
    local t = type(value)
    if t == "number" and value == math.floor(value) and value == value
        and value ~= math.huge and value ~= -math.huge then
        return "integer", t
    end
    return t, t
end

local function fail(pos, fname, message)
    error(string.format("bad argument #%d to '%s' (%s)", pos or 1, fname or "?", message), 4)
end

-- `expected` is one type name or several joined by "|" ("integer" accepts whole numbers only).
function argth.check(value, expected, pos, fname)
    local kind, basic = kind_of(value)
    for name in string.gmatch(expected, "[^|]+") do
        if name == "any" and value ~= nil then return value end
        if name == basic or name == kind then return value end
    end
    fail(pos, fname, expected .. " expected, got " .. (value == nil and "no value" or kind))
end

-- Like check, but nil gives the default.
function argth.opt(value, default, expected, pos, fname)
    if value == nil then
        return default
    end
    local kind, basic = kind_of(value)
    for name in string.gmatch(expected, "[^|]+") do
        if name == "any" or name == basic or name == kind then return value end
    end
    fail(pos, fname, expected .. " or nil expected, got " .. kind)
end

function argth.int(value, pos, fname)
    local kind = kind_of(value)
    if kind ~= "integer" then
        fail(pos, fname, "integer expected, got " .. (value == nil and "no value" or kind))
    end
    return value
end

-- Whole number within [min, max].
function argth.range(value, min, max, pos, fname)
    argth.int(value, pos, fname)
    if value < min or value > max then
        fail(pos, fname, string.format("value %d out of range %d..%d", value, min, max))
    end
    return value
end

-- One of the listed values (compared with ==).
function argth.oneof(value, choices, pos, fname)
    for _, choice in ipairs(choices) do
        if value == choice then return value end
    end
    local names = {}
    for i, choice in ipairs(choices) do names[i] = tostring(choice) end
    fail(pos, fname, "one of " .. table.concat(names, ", ") .. " expected, got " .. tostring(value))
end

-- A table whose fields have the given types: argth.fields(p, {x = "integer", y = "integer"}, 1, "f").
function argth.fields(value, layout, pos, fname)
    if type(value) ~= "table" then
        fail(pos, fname, "table expected, got " .. (value == nil and "no value" or type(value)))
    end
    local keys = {}
    for key in pairs(layout) do keys[#keys + 1] = tostring(key) end
    table.sort(keys)
    for _, key in ipairs(keys) do
        local expected = layout[key]
        local kind, basic = kind_of(value[key])
        local ok = false
        for name in string.gmatch(expected, "[^|]+") do
            if name == basic or name == kind or (name == "any" and value[key] ~= nil) then
                ok = true
                break
            end
        end
        if not ok then
            fail(pos, fname, string.format("field '%s': %s expected, got %s", key, expected,
                value[key] == nil and "no value" or kind))
        end
    end
    return value
end

argth.kind = function(value) return (kind_of(value)) end

return argth
