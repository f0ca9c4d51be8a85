-- Helpers for the callbacks script: the tool calls the functions stored in
-- package["9cove"].callbacks by event name. The table is looked up at every call because the tool
-- replaces it when the script API is attached.
local M = {}

-- The event names the tool dispatches, with their arguments.
M.NAMES = {
    onColorLabelClick = "register index",
    onColorLabelDoubleClick = "register index",
    onClearButtonClick = "register index",
    onMakeScriptsButtonClick = "",
    onASXCButtonClick = "button name (A, S, X or C)",
    onTextFieldDoubleClick = "register index",
}

local function store()
    local host = package["9cove"]
    if type(host) ~= "table" then
        host = {}
        package["9cove"] = host
    end
    if type(host.callbacks) ~= "table" then
        host.callbacks = {}
    end
    return host.callbacks
end

-- Registers fn under an event name; an unknown name is refused so that typos show at once.
function M.register(name, fn)
    if M.NAMES[name] == nil then
        error("unknown callback name: " .. tostring(name), 2)
    end
    if type(fn) ~= "function" then
        error("callback " .. name .. ": function expected, got " .. type(fn), 2)
    end
    store()[name] = fn
    return fn
end

function M.unregister(name)
    store()[name] = nil
end

function M.get(name)
    return store()[name]
end

-- Registered names, sorted.
function M.names()
    local list = {}
    for name in pairs(store()) do
        list[#list + 1] = name
    end
    table.sort(list)
    return list
end

-- Wraps fn so that an error is written to the log panel instead of reaching the tool.
function M.guarded(name, fn)
    return function(...)
        local results = { pcall(fn, ...) }
        if results[1] then
            return unpack(results, 2, table.maxn(results))
        end
        if type(printError) == "function" then
            printError(name .. ": " .. tostring(results[2]))
        end
        return nil
    end
end

return M
