-- The picked points as plain data: a JSON document and a CSV table, for tools outside Lua.

local format, concat = string.format, table.concat

local L_REGIONS = "包含区域"
local L_SEPARATOR = "CSV 分隔符"
local L_HEADER = "CSV 表头"

local SEPARATORS = { ["逗号"] = ",", ["分号"] = ";", ["制表符"] = "\t" }

local function point_json(p)
    return format('{"x": %d, "y": %d, "color": "0x%06X", "r": %d, "g": %d, "b": %d}',
        p.x, p.y, p.c, p.r, p.g, p.b)
end

local function corner_json(name, p)
    return format('"%s": {"x": %d, "y": %d}', name, p.x, p.y)
end

local function json(poslist, set)
    local points = {}
    for i = 1, #poslist do
        points[i] = "    " .. point_json(poslist[i])
    end
    local body = '{\n  "points": [' .. (#points > 0 and "\n" .. concat(points, ",\n") .. "\n  " or "") .. "]"
    if set[L_REGIONS] ~= false then
        body = body .. ',\n  "regions": {'
            .. concat({ corner_json("a", poslist.a), corner_json("s", poslist.s),
                        corner_json("x", poslist.x), corner_json("c", poslist.c) }, ", ")
            .. "}"
    end
    return body .. "\n}"
end

local function csv(poslist, set)
    local sep = SEPARATORS[tostring(set[L_SEPARATOR])] or ","
    local rows = {}
    if set[L_HEADER] ~= false then
        rows[1] = concat({ "index", "x", "y", "color", "r", "g", "b" }, sep)
    end
    for i = 1, #poslist do
        local p = poslist[i]
        rows[#rows + 1] = concat({ i, p.x, p.y, format("0x%06X", p.c), p.r, p.g, p.b }, sep)
    end
    return concat(rows, "\n")
end

return {
    name = "点位数据导出",
    description = "取色点导出为 JSON 与 CSV",
    formats = {
        settingsRule = {
            args = {
                { L_REGIONS, true },
                { L_SEPARATOR, "逗号", { "逗号", "分号", "制表符" } },
                { L_HEADER, true },
            },
        },
        makeScriptRules = {
            { maker = json },
            { maker = csv },
        },
    },
}
