#pragma once

// The window an editor sits in, when that window offers the save-file command. The editor's
// save key runs that command (which saves the window's current editor); an editor in a window
// without it emits save_requested() instead.
class LuaEditorHost
{
public:
    virtual ~LuaEditorHost() = default;
    virtual void save_current_editor() = 0;
};
