-- Translation function for support and format scripts. The tool's texts are already written in
-- the user's language, so a text without an entry comes back unchanged; extra arguments are
-- formatted into it with string.format.
local translations = {}

local function TR(text, ...)
    if type(text) ~= "string" then
        return text
    end
    local translated = translations[text] or text
    if select("#", ...) > 0 then
        local ok, formatted = pcall(string.format, translated, ...)
        if ok then
            return formatted
        end
    end
    return translated
end

return TR
