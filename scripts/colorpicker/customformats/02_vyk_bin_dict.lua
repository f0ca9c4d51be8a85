-- "VYK-Bin-Dict": a multi-point colour dictionary, the first point absolute and the others
-- relative to it, alone or inside a complete search call.

local format, concat = string.format, table.concat

local L_SIMILARITY = "预设相似度"

local function whole_number(v)
    local n = tonumber(v)
    if type(v) == "boolean" or n == nil or n ~= n or n == math.huge or n == -math.huge then
        error(L_SIMILARITY .. " is not a whole number: '" .. tostring(v) .. "'", 0)
    end
    if n < 0 then return math.ceil(n) end
    return math.floor(n)
end

local function dictionary(poslist)
    if #poslist == 0 then return "{}: 至少需要取 1 个点色" end
    local first = poslist[1]
    local lines = { "{", format("    {%d, %d, 0x%06X},", first.x, first.y, first.c) }
    for i = 2, #poslist do
        local p = poslist[i]
        lines[#lines + 1] = format("    {%d, %d, 0x%06X},", p.x - first.x, p.y - first.y, p.c)
    end
    lines[#lines + 1] = "}"
    return concat(lines, "\n")
end

local function complete_call(poslist, set)
    if #poslist == 0 then return "-- 至少需要取 1 个点色" end
    local similarity = whole_number(set[L_SIMILARITY])
    return "local colors = " .. dictionary(poslist)
        .. "\n\nlocal x, y = findColors(colors, " .. similarity .. ", {0, 0, screen.w, screen.h})\n"
        .. "if x ~= -1 then\n"
        .. "    -- 找到了\n"
        .. "    print(\"Found at:\", x, y)\n"
        .. "else\n"
        .. "    -- 没找到\n"
        .. "    print(\"Not found\")\n"
        .. "end"
end

return {
    name = "VYK-Bin-Dict",
    description = "Zendrix 二进制找色字典格式",
    formats = {
        settingsRule = {
            args = {
                { "空格补齐", false },
                { "换行格式", true },
                { "白色背景", false },
                { "预设色偏", "101010" },
                { L_SIMILARITY, 90, { 50, 100 } },
                { "颜色相似度算法", "VYK 预设", { "VYK 预设", "RGB 差值", "HSV 差值" } },
                { "预设 OCR 语言", "\"zh-Hans\"" },
                { "二值化预览参数", "" },
                { "储存小图片的路径", "Application Support/VYKColorPicker" },
                { "储存小图片后，生成代码到剪...", "file(VYK_RES_PATH..\"/#FILENAME#\");" },
            },
        },
        makeScriptRules = {
            { maker = dictionary },
            { maker = complete_call },
        },
        singlePosFormatRule = function(p)
            return format("{%d, %d, 0x%06X}", p.x, p.y, p.c)
        end,
    },
}
