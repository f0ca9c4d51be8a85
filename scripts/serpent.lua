-- Table serialiser. line() and block() write a readable Lua expression (one line, or indented),
-- dump() writes a chunk that rebuilds the value exactly, shared and cyclic tables included, and
-- load() reads any of them back without giving the text access to globals.
--   serpent.line({1, 2, a = "x"})      --> {1, 2, a = "x"}
--   local ok, copy = serpent.load(serpent.dump(t))
-- In line() and block() a table met again on its own path is written as nil --[[cycle]].
local serpent = {}

local MAX_ENTRIES = 100000

local keywords = {}
for word in string.gmatch("and break do else elseif end false for function if in local nil not"
    .. " or repeat return then true until while", "%a+") do
    keywords[word] = true
end

local escapes = { ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t", ["\""] = "\\\"", ["\\"] = "\\\\" }

local function quote(s)
    return "\"" .. string.gsub(s, "[%c\"\\\128-\255]", function(ch)
        local byte = string.byte(ch)
        if escapes[ch] then
            return escapes[ch]
        end
        if byte >= 128 then
            return ch
        end
        return string.format("\\%03d", byte)
    end) .. "\""
end

local function number_text(n)
    if n ~= n then
        return "0/0"
    elseif n == math.huge then
        return "1/0"
    elseif n == -math.huge then
        return "-1/0"
    elseif n == math.floor(n) and math.abs(n) < 2 ^ 53 then
        return string.format("%d", n)
    end
    return string.format("%.17g", n)
end

local type_rank = { number = 1, string = 2, boolean = 3 }

local function key_order(a, b)
    local ta, tb = type(a), type(b)
    if ta ~= tb then
        return (type_rank[ta] or 9) < (type_rank[tb] or 9)
    end
    if ta == "number" or ta == "string" then
        return a < b
    end
    return tostring(a) < tostring(b)
end

-- The array length written without keys, then the remaining keys in a stable order.
local function layout(t, sort)
    local n = 0
    while rawget(t, n + 1) ~= nil do
        n = n + 1
    end
    local keys = {}
    for k in next, t do
        if not (type(k) == "number" and k >= 1 and k <= n and k == math.floor(k)) then
            keys[#keys + 1] = k
        end
    end
    if sort ~= false then
        table.sort(keys, key_order)
    end
    return n, keys
end

local function is_identifier(k)
    return type(k) == "string" and string.find(k, "^[%a_][%w_]*$") ~= nil and not keywords[k]
end

local function scalar_text(v)
    local t = type(v)
    if t == "string" then
        return quote(v)
    elseif t == "number" then
        return number_text(v)
    elseif t == "boolean" or t == "nil" then
        return tostring(v)
    end
    return nil
end

local function readable(value, opts, multiline)
    opts = opts or {}
    local unit = multiline and (opts.indent or "  ") or ""
    local maxlevel = opts.maxlevel or math.huge
    local on_path = {}
    local budget = opts.maxnum or MAX_ENTRIES

    local function write(v, level, pad)
        local text = scalar_text(v)
        if text then
            return text
        end
        if type(v) ~= "table" then
            return "nil --[[" .. type(v) .. "]]"
        end
        if on_path[v] then
            return "nil --[[cycle]]"
        end
        if level >= maxlevel then
            return "{} --[[max level]]"
        end
        on_path[v] = true
        local n, keys = layout(v, opts.sortkeys)
        local inner = pad .. unit
        local items = {}
        local function add(item)
            budget = budget - 1
            if budget < 0 then
                return false
            end
            items[#items + 1] = item
            return true
        end
        local complete = true
        for i = 1, n do
            if not add(write(v[i], level + 1, inner)) then
                complete = false
                break
            end
        end
        for _, k in ipairs(complete and keys or {}) do
            local key = is_identifier(k) and k or ("[" .. write(k, level + 1, inner) .. "]")
            if not add(key .. " = " .. write(v[k], level + 1, inner)) then
                complete = false
                break
            end
        end
        on_path[v] = nil
        local tail = complete and "" or " --[[truncated]]"
        if #items == 0 then
            return "{}" .. tail
        end
        if multiline then
            return "{\n" .. inner .. table.concat(items, ",\n" .. inner) .. "\n" .. pad .. "}" .. tail
        end
        return "{" .. table.concat(items, ", ") .. "}" .. tail
    end

    return write(value, 0, "")
end

function serpent.line(value, opts)
    return readable(value, opts, false)
end

function serpent.block(value, opts)
    return readable(value, opts, true)
end

-- Counts how often each table is reached; any count above one means shared or cyclic tables.
local function needs_references(value)
    local seen = {}
    local shared = false
    local stack = { value }
    while #stack > 0 do
        local t = table.remove(stack)
        if type(t) == "table" then
            if seen[t] then
                shared = true
            else
                seen[t] = true
                for k, v in next, t do
                    stack[#stack + 1] = k
                    stack[#stack + 1] = v
                end
            end
        end
    end
    return shared
end

local function dump_with_references(value, opts)
    local ids, order = {}, {}
    local stack = { value }
    while #stack > 0 do
        local t = table.remove(stack)
        if type(t) == "table" and not ids[t] then
            order[#order + 1] = t
            ids[t] = #order
            for k, v in next, t do
                stack[#stack + 1] = v
                stack[#stack + 1] = k
            end
        end
    end
    local function ref(v)
        if type(v) == "table" then
            return "T[" .. ids[v] .. "]"
        end
        return scalar_text(v) or "nil"
    end
    local lines = { "local T = {}" }
    for i = 1, #order do
        lines[#lines + 1] = "T[" .. i .. "] = {}"
    end
    for i, t in ipairs(order) do
        local n, keys = layout(t, opts.sortkeys)
        for j = 1, n do
            lines[#lines + 1] = "T[" .. i .. "][" .. j .. "] = " .. ref(t[j])
        end
        for _, k in ipairs(keys) do
            if scalar_text(k) or type(k) == "table" then
                lines[#lines + 1] = "T[" .. i .. "][" .. ref(k) .. "] = " .. ref(t[k])
            end
        end
    end
    lines[#lines + 1] = "return T[1]"
    return table.concat(lines, "\n")
end

function serpent.dump(value, opts)
    opts = opts or {}
    if type(value) == "table" and needs_references(value) then
        return dump_with_references(value, opts)
    end
    return "return " .. readable(value, { sortkeys = opts.sortkeys, maxnum = math.huge }, false)
end

-- Words only code has: data never loops or defines functions.
local CODE_WORDS = { ["function"] = true, ["while"] = true, ["repeat"] = true, ["for"] = true }

-- The position after the long bracket ([[...]], [==[...]==]) opening at `at`, or nil.
local function skip_long_bracket(text, at)
    local level = string.match(text, "^%[(=*)%[", at)
    if not level then
        return nil
    end
    local _, close = string.find(text, "]" .. level .. "]", at + #level + 2, true)
    return (close or #text) + 1
end

-- True when the text, outside its strings and comments, holds a loop, a function or a call:
-- what a chunk needs to run for long or reach anything but its own data.
local function has_code(text)
    local i = 1
    while true do
        local at = string.find(text, "[%a_\"'%[%-%(:]", i)
        if not at then
            return false
        end
        local ch = string.sub(text, at, at)
        if ch == "(" or ch == ":" then
            return true
        elseif ch == "\"" or ch == "'" then
            local stop_pattern = ch == "\"" and "[\\\"]" or "[\\']"
            local j = at + 1
            repeat
                local stop = string.find(text, stop_pattern, j)
                if not stop then
                    return false
                end
                local escaped = string.sub(text, stop, stop) == "\\"
                j = stop + (escaped and 2 or 1)
            until not escaped
            i = j
        elseif ch == "[" then
            i = skip_long_bracket(text, at) or at + 1
        elseif ch == "-" then
            if string.sub(text, at + 1, at + 1) == "-" then
                i = skip_long_bracket(text, at + 2) or (string.find(text, "\n", at, true) or #text) + 1
            else
                i = at + 1
            end
        else
            local word = string.match(text, "^[%w_]+", at)
            if CODE_WORDS[word] then
                return true
            end
            i = at + #word
        end
    end
end

-- Reads text made by line, block or dump. Returns true and the value, or false and a message.
-- Only data is accepted (no loops, functions or calls), and it runs without globals, so it
-- cannot reach the host or run for long.
function serpent.load(text, opts)
    if type(text) ~= "string" then
        return false, "serpent.load: string expected, got " .. type(text)
    end
    if string.byte(text, 1) == 27 then
        return false, "serpent.load: binary chunks are not accepted"
    end
    if has_code(text) then
        return false, "serpent.load: only data is accepted"
    end
    local chunk = loadstring("return " .. text, "=serpent")
    if not chunk then
        local err
        chunk, err = loadstring(text, "=serpent")
        if not chunk then
            return false, err
        end
    end
    setfenv(chunk, (opts and opts.env) or {})
    local ok, result = pcall(chunk)
    if not ok then
        return false, result
    end
    return true, result
end

return serpent
