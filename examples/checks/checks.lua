-- Checks for qrv-check and the check lab. Each check runs once per screenshot of this folder
-- with `screen` bound to that screenshot; run them with
--     qrv-check examples/checks/checks.lua examples/checks

-- The start button of the home page (picker code "screen.is_colors", pasted unchanged).
check("开始按钮", function()
    if (screen.is_colors({
        {  60,  250, 0x43A047 },
        { 120,  275, 0x43A047 },
        {  12,   20, 0x1E88E5 },
    }, 90)) then
        return true
    end
    return false
end)

-- The red icon anywhere on the screen, points relative to the first one.
check("红色图标", function()
    local x, y = screen.find_color({
        {   0,    0, 0xE53935 },
        {  23,   23, 0xE53935 },
        {  12,   12, 0xFFFFFF },
    }, 95)
    return x, y
end)

-- The settings mark, as the picker's image search generates it (a PNG in hexadecimal).
check("设置齿轮", function()
    return screen.find_image("89504E470D0A1A0A0000000D49484452000000180000001808020000006F15AAAF0000002A4944415478DA6308C9ABA20A62183568400D7AF3FE2341346A10760DA3068DA623520C1A2D8F06BD4100CC7B8F2E22DA1D3B0000000049454E44AE426082", 95, 0, 0, 179, 319)
end)
