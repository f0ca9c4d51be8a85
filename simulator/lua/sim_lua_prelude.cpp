/*
 * Defines the Lua prelude that sim_lua_api runs once in each new state. The prelude receives the
 * host functions as chunk arguments and keeps them in locals, together with the original io, os
 * and debug functions it needs, so the wrappers still reach them after the globals are replaced or
 * removed. File access, module loading, dofile and loadfile go through map_path and read_file,
 * print is buffered through print_append, and strings and booleans become callable through
 * dual_call. The last step removes the os, io and debug functions that reach outside the device.
 */
#include "lua/sim_lua_prelude.h"

const char SIM_LUA_PRELUDE[] = R"LUA(
local map_path, read_file, print_append, print_out, dual_call, host_root = ...

local type, tostring, select, pairs, ipairs = type, tostring, select, pairs, ipairs
local concat, sort, format, find, sub = table.concat, table.sort, string.format, string.find, string.sub
local host_open, host_remove, host_rename = io.open, os.remove, os.rename
local host_input, host_output = io.input, io.output

-- The device has no console: standard input reads nothing and output goes nowhere, so a script
-- can neither block on the simulator's input nor fill its output pipe.
host_input("/dev/null")
host_output("/dev/null")
io.stdin, io.stdout, io.stderr = nil, nil, nil
local setmt, getinfo, traceback = debug.setmetatable, debug.getinfo, debug.traceback

-- Error texts name device paths, never where the device home lies on the desktop.
local function device_text(msg)
    if type(msg) ~= "string" then return msg end
    local s, e = find(msg, host_root, 1, true)
    while s do
        msg = sub(msg, 1, s - 1) .. sub(msg, e + 1)
        s, e = find(msg, host_root, 1, true)
    end
    return msg
end

function io.open(path, mode)
    local p, err = map_path(path)
    if not p then return nil, err end
    local f, e, code = host_open(p, mode)
    if not f then return nil, device_text(e), code end
    return f
end

function io.lines(path)
    if path == nil then error("io.lines needs a file name on this device", 2) end
    local f, err = io.open(path, "r")
    if not f then error(err, 2) end
    return function()
        local line = f:read("*l")
        if line == nil then f:close() end
        return line
    end
end

function io.input(file)
    if type(file) == "string" then
        local p, err = map_path(file)
        if not p then error(err, 2) end
        return host_input(p)
    end
    return host_input(file)
end

function io.output(file)
    if type(file) == "string" then
        local p, err = map_path(file)
        if not p then error(err, 2) end
        return host_output(p)
    end
    return host_output(file)
end

function os.remove(path)
    local p, err = map_path(path)
    if not p then return nil, err end
    local ok, e = host_remove(p)
    if not ok then return nil, device_text(e) end
    return ok
end

function os.rename(from, to)
    local a, err = map_path(from)
    if not a then return nil, err end
    local b, err2 = map_path(to)
    if not b then return nil, err2 end
    local ok, e = host_rename(a, b)
    if not ok then return nil, device_text(e) end
    return ok
end

function loadfile(path)
    if path == nil then return nil, "loadfile needs a file name on this device" end
    local src, err = read_file(path)
    if not src then return nil, err end
    return loadstring(src, "@" .. path)
end

function dofile(path)
    local f, err = loadfile(path)
    if not f then error(err, 2) end
    return f()
end

-- Modules come from the device home only: Lua files, no C libraries.
package.cpath = ""
package.loadlib = nil
package.path = "lua/?.lua;lua/scripts/?.lua;?.lua"
package.loaders = {
    package.loaders[1],
    function(name)
        local base = string.gsub(name, "%.", "/")
        local tried = {}
        for template in string.gmatch(package.path, "[^;]+") do
            local p = string.gsub(template, "%?", base)
            local src = read_file(p)
            if src then
                local f, err = loadstring(src, "@" .. p)
                if not f then error(err, 0) end
                return f
            end
            tried[#tried + 1] = "\n\tno file '" .. p .. "'"
        end
        return concat(tried)
    end,
}

function print(...)
    local n = select("#", ...)
    local parts = {}
    for i = 1, n do parts[i] = tostring((select(i, ...))) end
    print_append(concat(parts, "\t"))
end

-- print.out() must keep working after a log header replaces print by a function of its own:
-- every function answers `.out`.
setmt(print, { __index = { out = print_out } })
-- Node elements have `text` and `scrollable` both as fields and as query methods: the field's
-- string or boolean value is what a method call on it receives.
local string_meta = getmetatable("")
string_meta.__call = dual_call
setmt(true, { __call = dual_call })

function table.deep_copy(t, seen)
    if type(t) ~= "table" then return t end
    seen = seen or {}
    if seen[t] then return seen[t] end
    local c = {}
    seen[t] = c
    for k, v in pairs(t) do
        c[table.deep_copy(k, seen)] = table.deep_copy(v, seen)
    end
    local mt = getmetatable(t)
    if type(mt) == "table" then setmetatable(c, mt) end
    return c
end

local function key_before(a, b)
    local ta, tb = type(a), type(b)
    if ta ~= tb then return ta < tb end
    if ta == "number" or ta == "string" then return a < b end
    return tostring(a) < tostring(b)
end

local function dump(v, indent, seen, depth)
    if type(v) == "string" then return format("%q", v) end
    if type(v) ~= "table" then return tostring(v) end
    if seen[v] then return "<cycle>" end
    if depth > 32 then return "<...>" end
    local keys = {}
    for k in pairs(v) do keys[#keys + 1] = k end
    if #keys == 0 then return "{}" end
    sort(keys, key_before)
    seen[v] = true
    local lines = { "{" }
    for _, k in ipairs(keys) do
        local ks = type(k) == "string" and format("[%q]", k) or "[" .. tostring(k) .. "]"
        lines[#lines + 1] = indent .. "  " .. ks .. " = " .. dump(v[k], indent .. "  ", seen, depth + 1) .. ","
    end
    lines[#lines + 1] = indent .. "}"
    seen[v] = nil
    return concat(lines, "\n")
end

function table.deep_print(t)
    local text = dump(t, "", {}, 0)
    print_append(text)
    return text
end

-- Scripts get no shell, no process exit, no environment and no hooks of their own.
os.execute, os.exit, os.getenv, os.tmpname = nil, nil, nil, nil
io.popen, io.tmpfile = nil, nil
-- Nor the rest of the debug library, by any name: its upvalue and registry functions would hand
-- out the host functions the wrappers above keep.
debug = { getinfo = getinfo, traceback = traceback }
package.loaded.debug = debug
)LUA";
