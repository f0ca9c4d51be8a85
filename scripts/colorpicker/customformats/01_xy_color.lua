-- "X, Y, Color": picked points as point tables, a UI group record, colour tests and searches,
-- a text-recognition call, an image search and a crop hint.

local format, concat, gsub = string.format, table.concat, string.gsub

local L_SIMILARITY = "预设相似度"
local L_SPACE = "空格补齐"
local L_NEWLINE = "换行格式"
local L_OFFSET_MODE = "色偏模式"
local L_OFFSET = "预设色偏"
local L_ACTION = "VYKDo 动作"
local L_CUSTOM_CODE = "VYKDo 自定义代码"
local L_OCR = "预设 OCR 语言"

local ACTION_FIRST = "点取色列表第一个点"
local ACTION_LAST = "点取色列表最后一个点"
local ACTION_A = "点击 A 点"
local ACTION_S = "点击 S 点"
local ACTION_X = "点击 X 点"
local ACTION_C = "点击 C 点"
local ACTION_CUSTOM = "执行自定义代码"

local function text(v)
    if v == nil then return "" end
    return tostring(v)
end

local function truthy(v, default)
    if v == nil then return default end
    local t = type(v)
    if t == "boolean" then return v end
    if t == "number" then return v ~= 0 end
    if t == "string" then
        local s = v:match("^%s*(.-)%s*$"):lower()
        return s == "true" or s == "1" or s == "yes"
    end
    return default
end

local function whole_number(set)
    local v = set[L_SIMILARITY]
    local n = tonumber(v)
    if type(v) == "boolean" or n == nil or n ~= n or n == math.huge or n == -math.huge then
        error(L_SIMILARITY .. " is not a whole number: '" .. text(v) .. "'", 0)
    end
    if n < 0 then return math.ceil(n) end
    return math.floor(n)
end

-- The offset stays text: a Lua number holds only 13 hex digits exactly, an offset up to 16.
local function offset_hex(set)
    local v = set[L_OFFSET]
    local s = text(v):match("^%s*(.-)%s*$")
    local digits = s:gsub("^0[xX]", "", 1)
    local significant = digits:gsub("^0+", "")
    if digits == "" or #significant > 16 or digits:find("[^%x]") then
        error(L_OFFSET .. " is not a hexadecimal number: '" .. text(v) .. "'", 0)
    end
    return string.rep("0", 6 - #significant) .. significant:upper()
end

local function options(set)
    return truthy(set[L_NEWLINE], true), truthy(set[L_SPACE], true), truthy(set[L_OFFSET_MODE], false)
end

local function finish(s, newline_format, space_padding)
    if not newline_format then s = gsub(s, "[\n\t]", "") end
    if not space_padding then s = gsub(s, " ", "") end
    return s
end

local function xy(x, y)
    return format("%4d, %4d", x, y)
end

local function entry(x, y, c, offset)
    if offset then
        return format("{%4d, %4d, {0x%06X, 0x%s} },\n", x, y, c, offset)
    end
    return format("{%4d, %4d, 0x%06X },\n", x, y, c)
end

-- The text every rule shares, each point as "x, y, 0xRRGGBB", made once per point list: several
-- rules run over the same one.
local shared = setmetatable({}, { __mode = "k" })

local function pieces(poslist)
    local cached = shared[poslist]
    if not cached then
        local xyc = {}
        for i = 1, #poslist do
            local p = poslist[i]
            xyc[i] = format("%4d, %4d, 0x%06X", p.x, p.y, p.c)
        end
        cached = { xyc = xyc, lines = {} }
        shared[poslist] = cached
    end
    return cached
end

-- Every point as one line, `indent` before it; with `offset` each carries the offset pair.
local function lines_of(poslist, indent, offset)
    local cached = pieces(poslist)
    local key = indent .. "|" .. (offset or "")
    local text = cached.lines[key]
    if not text then
        if #poslist == 0 then
            text = ""
        elseif offset then
            local out = {}
            for i = 1, #poslist do
                local p = poslist[i]
                out[i] = indent .. format("{%4d, %4d, {0x%06X, 0x%s} },\n", p.x, p.y, p.c, offset)
            end
            text = concat(out)
        else
            text = indent .. "{" .. concat(cached.xyc, " },\n" .. indent .. "{") .. " },\n"
        end
        cached.lines[key] = text
    end
    return text
end

local function point_lines(poslist, set, indent)
    local _, _, offset_mode = options(set)
    local offset = offset_hex(set)
    return lines_of(poslist, indent, offset_mode and offset or nil)
end

local function region_suffix(poslist)
    local x, c = poslist.x, poslist.c
    if x.x == 0 and x.y == 0 and c.x == 0 and c.y == 0 then return "" end
    return ", " .. xy(x.x, x.y) .. ", " .. xy(c.x, c.y)
end

local function search_tail(set, offset_mode)
    if offset_mode then return "}" end
    return "}, " .. whole_number(set)
end

local function point_table(poslist, set)
    if #poslist == 0 then return "{}: 至少需要取 1 个点色" end
    local nl, sp = options(set)
    return finish("{\n" .. point_lines(poslist, set, "\t") .. "}", nl, sp)
end

local function point_rows(poslist, set)
    if #poslist == 0 then return "至少需要取 1 个点色" end
    local nl, sp = options(set)
    return finish(point_lines(poslist, set, ""), nl, sp)
end

local function tap(p)
    return format("touch.tap(%d, %d)", p.x, p.y)
end

local function ui_action(poslist, set)
    local action = text(set[L_ACTION])
    if action == ACTION_FIRST then return tap(poslist[1]) end
    if action == ACTION_LAST then return tap(poslist[#poslist]) end
    if action == ACTION_A then return tap(poslist.a) end
    if action == ACTION_S then return tap(poslist.s) end
    if action == ACTION_X then return tap(poslist.x) end
    if action == ACTION_C then return tap(poslist.c) end
    return ""
end

local function ui_group(poslist, set)
    if #poslist == 0 then return "VYKDo: 至少需要取 1 个点色" end
    local nl, sp = options(set)
    local inner = "{\n\t\t\t{ " .. concat(pieces(poslist).xyc, "},\n\t\t\t{ ") .. "},\n\t\t},"
    local custom = text(set[L_ACTION]) == ACTION_CUSTOM
    local action = "\n\t\t" .. (custom and text(set[L_CUSTOM_CODE]) or ui_action(poslist, set)) .. "\n\t"
    if not custom and not nl then action = gsub(action, "[\n\t]", "") end
    return "{name = '__UI_" .. os.date("%Y%m%d%H%M%S") .. "__', group = {\n\t\t"
        .. finish(inner, nl, sp)
        .. "\n\t},\n\trun = function(self, index, parent)" .. action .. "end,\n},"
end

local function colour_test(poslist, set)
    if #poslist == 0 then return "is_colors: 至少需要取 1 个点色" end
    local nl, sp = options(set)
    return finish("if (screen.is_colors({\n" .. lines_of(poslist, "\t") .. "}, " .. whole_number(set)
        .. ")) then", nl, sp)
end

local function absolute_search(poslist, set)
    if #poslist == 0 then return "find_color: 至少需要取 1 个点色" end
    local nl, sp, offset_mode = options(set)
    local s = "x, y = screen.find_color({\n" .. point_lines(poslist, set, "")
        .. search_tail(set, offset_mode) .. region_suffix(poslist) .. ")"
    return finish(s, nl, sp)
end

local function relative_search(poslist, set)
    if #poslist == 0 then return "find_color: 至少需要取 1 个点色" end
    local nl, sp, offset_mode = options(set)
    local offset = offset_hex(set)
    local first = poslist[1]
    local fx, fy = first.x, first.y
    local rows = {}
    for i = 2, #poslist do
        local p = poslist[i]
        rows[i - 1] = format("\t{%4d, %4d, 0x%06X },\n", p.x - fx, p.y - fy, p.c)
    end
    return finish("x, y = screen.find_color({\n\t" .. entry(0, 0, first.c, offset_mode and offset or nil)
        .. concat(rows) .. search_tail(set, offset_mode) .. region_suffix(poslist) .. ")", nl, sp)
end

local function text_recognition(poslist, set)
    local x, c = poslist.x, poslist.c
    if c.x <= x.x or c.y <= x.y then return "ocr_text: 请使用 [Ctrl+左键] 选择区域" end
    return format("txt, info = screen.ocr_text(%d, %d, %d, %d, ", x.x, x.y, c.x, c.y)
        .. text(set[L_OCR]) .. ")"
end

local function image_search(poslist)
    local a, s = poslist.a, poslist.s
    if a.x == s.x or a.y == s.y or a.x < 0 or a.y < 0 then
        return "find_image: 请使用 [Shift+左键] 选择图片区域"
    end
    return format("x, y = screen.find_image( -- TL: %d, %d | BR: %d, %d\n", a.x, a.y, s.x, s.y)
        .. "\"__IMAGE_DATA_HEX__\"\n, 95, __RECT__)"
end

local function crop_hint()
    return "使用 [Shift+左键] 选择区域\n> 双击此行裁剪小图片 <"
end

return {
    name = "X, Y, Color",
    description = "X, Y, Color",
    formats = {
        settingsRule = {
            args = {
                { L_SIMILARITY, 90, { 10, 100 } },
                { L_SPACE, true },
                { L_NEWLINE, true },
                { L_OFFSET_MODE, false },
                { L_OFFSET, "101010" },
                { L_ACTION, ACTION_LAST,
                  { ACTION_FIRST, ACTION_LAST, ACTION_A, ACTION_S, ACTION_X, ACTION_C, ACTION_CUSTOM } },
                { L_CUSTOM_CODE, "local ui = type(self.group) == 'table' and self.group[1] or self;touch.tap(ui[#ui][1], ui[#ui][2])" },
                { L_OCR, "\"zh-Hans\"" },
                { "测试时旋转方向", "Home在下", { "Home在下", "Home在右", "Home在左", "Home在上" } },
                { "储存小图片路径", "" },
                { "储存小图片后生成代码", "#NAME# = image.load_file(VYK_RES_PATH..\"/#FILENAME#\");" },
            },
        },
        makeScriptRules = {
            { maker = point_table },
            { maker = point_rows },
            { maker = ui_group },
            { maker = colour_test },
            { maker = absolute_search },
            { maker = relative_search },
            { maker = text_recognition },
            { maker = image_search },
            { maker = crop_hint, doubleClick = function() return nil end },
        },
        singlePosFormatRule = function(p, a, s, x, c, config)
            return finish(format("%s, 0x%06X ", xy(p.x, p.y), p.c), true, truthy(config[L_SPACE], true))
        end,
    },
}
