-- Reactions to the colour picker's buttons. Register indexes count from 0 (the row labelled 1 is
-- 0, the row labelled 0 is 9, extras from 10), as _9cove:readColorRegister takes them.
local callbacks = package.loaded["scripts.colorpicker.utils.callbacks"]
    or require("utils.callbacks")

local function hex(color)
    return string.format("0x%06x", color)
end

local function point_text(p)
    return string.format("%d, %d, %s", p:getX(), p:getY(), hex(p:getRGB()))
end

local function copy(text, what)
    _9cove:writePasteboard(text)
    printLog(what .. " 已复制: " .. text)
end

-- A click on a colour label copies that row's colour.
callbacks.register("onColorLabelClick", callbacks.guarded("onColorLabelClick", function(index)
    local p = _9cove:readColorRegister(index)
    if not p:isUndef() then
        copy(hex(p:getRGB()), "颜色")
    end
end))

-- A double click copies the whole point.
callbacks.register("onColorLabelDoubleClick", callbacks.guarded("onColorLabelDoubleClick",
    function(index)
        local p = _9cove:readColorRegister(index)
        if not p:isUndef() then
            copy(point_text(p), "坐标颜色")
        end
    end))

callbacks.register("onTextFieldDoubleClick", callbacks.guarded("onTextFieldDoubleClick",
    function(index)
        local p = _9cove:readColorRegister(index)
        if not p:isUndef() then
            copy(point_text(p), "坐标颜色")
        end
    end))

callbacks.register("onClearButtonClick", callbacks.guarded("onClearButtonClick", function(index)
    printLog("已清除寄存器 " .. tostring(index))
end))

-- Before generation, say how many points go into the code.
callbacks.register("onMakeScriptsButtonClick", callbacks.guarded("onMakeScriptsButtonClick",
    function()
        local list = getPosList()
        printLog("生成代码: " .. #list .. " 个颜色点")
    end))

-- The picker itself copies the corner's point; the log shows the whole rectangle beside it.
callbacks.register("onASXCButtonClick", callbacks.guarded("onASXCButtonClick", function(name)
    local first, second
    if name == "A" or name == "S" then
        first, second = "A", "S"
    elseif name == "X" or name == "C" then
        first, second = "X", "C"
    else
        return
    end
    local x1, y1 = _9cove["getReg" .. first](_9cove)
    local x2, y2 = _9cove["getReg" .. second](_9cove)
    printLog(first .. "-" .. second .. " 矩形: " .. string.format("%d, %d, %d, %d", x1, y1, x2, y2))
end))
