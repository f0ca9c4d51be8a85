-- Virtual-key codes and modifier flags of the picker keymap. Keymap scripts file a binding under
-- the slot to_lua_index(modifiers) (1..16) and the key's code.
local M = {}

M.codes = {
    VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18,
    VK_PAUSE = 19, VK_CAPITAL = 20, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34,
    VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
    VK_INSERT = 45, VK_DELETE = 46,
    VK_OEM_1 = 186, VK_OEM_PLUS = 187, VK_OEM_COMMA = 188, VK_OEM_MINUS = 189,
    VK_OEM_PERIOD = 190, VK_OEM_2 = 191, VK_OEM_3 = 192, VK_OEM_4 = 219, VK_OEM_5 = 220,
    VK_OEM_6 = 221, VK_OEM_7 = 222,
}
for digit = 0, 9 do
    M.codes["VK_" .. digit] = 48 + digit
end
for i = 0, 25 do
    local letter = string.char(65 + i)
    M.codes["VK_" .. letter] = 65 + i
end
for n = 1, 12 do
    M.codes["VK_F" .. n] = 111 + n
end

-- Friendlier aliases for keys whose standard names are cryptic.
M.aliases = {
    VK_ENTER = 13, VK_ALT = 18, VK_CAPSLOCK = 20, VK_PAGEUP = 33, VK_PAGEDOWN = 34,
    VK_SEMICOLON = 186, VK_EQUALS = 187, VK_COMMA = 188, VK_MINUS = 189, VK_PERIOD = 190,
    VK_SLASH = 191, VK_BACKQUOTE = 192, VK_LBRACKET = 219, VK_BACKSLASH = 220,
    VK_RBRACKET = 221, VK_APOSTROPHE = 222,
}

M.modifiers = { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4, META = 8 }

-- Code -> standard name, for messages.
M.names = {}
for name, code in pairs(M.codes) do
    M.names[code] = name
end

-- Looks a key up by standard name or alias ("VK_A", "A", "enter" all work); nil when unknown.
function M.code(name)
    if type(name) == "number" then
        return M.names[name] and name or nil
    end
    if type(name) ~= "string" then
        return nil
    end
    local key = string.upper(name)
    if string.sub(key, 1, 3) ~= "VK_" then
        key = "VK_" .. key
    end
    return M.codes[key] or M.aliases[key]
end

-- Modifier set (a number 0..15, or a list of flag names) -> slot 1..16; nil when invalid.
function M.to_lua_index(mods)
    local value = 0
    if type(mods) == "table" then
        for _, flag in ipairs(mods) do
            local bit = M.modifiers[string.upper(tostring(flag))]
            if bit == nil then
                return nil
            end
            if value % (bit * 2) < bit then
                value = value + bit
            end
        end
    elseif type(mods) == "number" then
        value = mods
    elseif mods ~= nil then
        return nil
    end
    if value ~= math.floor(value) or value < 0 or value > 15 then
        return nil
    end
    return value + 1
end

for name, code in pairs(M.codes) do
    M[name] = code
end

return M
