-- Keymap helpers for scripts: a keymap is 16 slots (one per modifier set, slot = set + 1) of
-- bindings keyed by virtual-key code, the same layout the picker's own keymap uses.
--   local map = Keymap.new()
--   map:bind("F", {"ctrl"}, function() makeScripts() end, "generate")
--   map:dispatch(VK.VK_F, KEYMAP_MOD.CTRL)
local vk = package.loaded["scripts.__virtual_keycodes_internal"]
if type(vk) ~= "table" then
    return nil
end

VK = vk.codes
KEYMAP_MOD = vk.modifiers

local Keymap = {}
Keymap.__index = Keymap

function Keymap.new()
    local slots = {}
    for i = 1, 16 do
        slots[i] = {}
    end
    return setmetatable({ slots = slots, order = {} }, Keymap)
end

local function resolve(key, mods)
    local code = vk.code(key)
    if code == nil then
        error("unknown key: " .. tostring(key), 3)
    end
    local slot = vk.to_lua_index(mods)
    if slot == nil then
        error("invalid modifiers: " .. tostring(mods), 3)
    end
    return code, slot
end

-- Binds fn to a key (code or name) with modifiers (0..15 or a list of flag names); replaces an
-- earlier binding of the same combination.
function Keymap:bind(key, mods, fn, description)
    if type(fn) ~= "function" then
        error("function expected, got " .. type(fn), 2)
    end
    local code, slot = resolve(key, mods)
    if self.slots[slot][code] == nil then
        self.order[#self.order + 1] = { slot = slot, code = code }
    end
    self.slots[slot][code] = { code = code, slot = slot, fn = fn, description = description or "" }
end

function Keymap:unbind(key, mods)
    local code, slot = resolve(key, mods)
    local existed = self.slots[slot][code] ~= nil
    self.slots[slot][code] = nil
    return existed
end

function Keymap:lookup(key, mods)
    local code, slot = resolve(key, mods)
    return self.slots[slot][code]
end

-- Runs the binding; returns true when one ran, false and the message when it failed.
function Keymap:dispatch(key, mods)
    local code = vk.code(key)
    local slot = vk.to_lua_index(mods)
    local binding = code and slot and self.slots[slot][code]
    if not binding then
        return false
    end
    local ok, err = pcall(binding.fn)
    if not ok then
        return false, "Keymap action error - " .. binding.description .. ": " .. tostring(err)
    end
    return true
end

-- Every binding, in registration order.
function Keymap:list()
    local list = {}
    for _, entry in ipairs(self.order) do
        local binding = self.slots[entry.slot][entry.code]
        if binding then
            list[#list + 1] = binding
        end
    end
    return list
end

_G.Keymap = Keymap
return Keymap
