-- Multi-point colour search where every point carries its own colour offset. The offsets are
-- listed in one setting, separated by commas or spaces, in point order; points past the end of
-- the list use the last one, and an empty list uses the default offset for every point.

local format, concat = string.format, table.concat

local L_SIMILARITY = "预设相似度"
local L_DEFAULT_OFFSET = "默认色偏"
local L_OFFSETS = "逐点色偏"
local L_USE_REGION = "使用 X-C 区域"

local function hex(v, label)
    local s = tostring(v == nil and "" or v):match("^%s*(.-)%s*$")
    local digits = s:gsub("^0[xX]", "", 1)
    if digits == "" or #digits > 8 or digits:find("[^%x]") then
        error(label .. " is not a hexadecimal colour offset: '" .. s .. "'", 0)
    end
    return tonumber(digits, 16)
end

local function offsets_for(count, set)
    local fallback = hex(set[L_DEFAULT_OFFSET], L_DEFAULT_OFFSET)
    local listed = {}
    for item in tostring(set[L_OFFSETS] or ""):gmatch("[^,%s]+") do
        listed[#listed + 1] = hex(item, L_OFFSETS)
    end
    local out = {}
    for i = 1, count do
        out[i] = listed[i] or listed[#listed] or fallback
    end
    return out
end

local function similarity(set)
    local n = tonumber(set[L_SIMILARITY]) or 90
    if n < 0 then return math.ceil(n) end
    return math.floor(n)
end

local function region(poslist, set)
    local use = set[L_USE_REGION]
    local x, c = poslist.x, poslist.c
    if use == false or (x.x == 0 and x.y == 0 and c.x == 0 and c.y == 0) then return "" end
    return format(", %d, %d, %d, %d", x.x, x.y, c.x, c.y)
end

local function relative_search(poslist, set)
    if #poslist == 0 then return "find_color: 至少需要取 1 个点色" end
    local offsets = offsets_for(#poslist, set)
    local first = poslist[1]
    local lines = { "x, y = screen.find_color({" }
    for i = 1, #poslist do
        local p = poslist[i]
        lines[#lines + 1] = format("\t{%4d, %4d, {0x%06X, 0x%06X}},", p.x - first.x, p.y - first.y,
            p.c, offsets[i])
    end
    lines[#lines + 1] = "}, " .. similarity(set) .. region(poslist, set) .. ")"
    return concat(lines, "\n")
end

local function colour_test(poslist, set)
    if #poslist == 0 then return "is_colors: 至少需要取 1 个点色" end
    local offsets = offsets_for(#poslist, set)
    local lines = { "if screen.is_colors({" }
    for i = 1, #poslist do
        local p = poslist[i]
        lines[#lines + 1] = format("\t{%4d, %4d, {0x%06X, 0x%06X}},", p.x, p.y, p.c, offsets[i])
    end
    lines[#lines + 1] = "}, " .. similarity(set) .. ") then"
    return concat(lines, "\n")
end

return {
    name = "多点找色 (逐点色偏)",
    description = "多点找色，每个点使用自己的色偏",
    formats = {
        settingsRule = {
            args = {
                { L_SIMILARITY, 90, { 10, 100 } },
                { L_DEFAULT_OFFSET, "101010" },
                { L_OFFSETS, "" },
                { L_USE_REGION, true },
            },
        },
        makeScriptRules = {
            { maker = relative_search },
            { maker = colour_test },
        },
    },
}
