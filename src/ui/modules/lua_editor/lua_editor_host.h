#pragma once

#include <QString>

// The window an editor sits in, when that window offers the save-file command. The editor's
// save key runs that command (which saves the window's current editor); an editor in a window
// without it emits save_requested() instead.
class LuaEditorHost
{
public:
    virtual ~LuaEditorHost() = default;
    virtual void save_current_editor() = 0;
    // The context menu's "在截图上测试": tries the selected code in the check lab. A window
    // without the lab leaves the entry disabled.
    virtual bool offers_check_lab() const { return false; }
    virtual void test_check_on_screenshots(const QString &code) { Q_UNUSED(code); }
};
