#pragma once

#include "core/lua/lua_value.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

// The callbacks script's functions, by event name. Loaded once into the working Lua state
// after the script API is attached; a failing callback is logged and gives no value.
//
// Register indexes handed to the dispatchers are store indexes (0..9 the base registers with
// the row labelled 1 first, 10.. the extras), the indexes `_9cove:readColorRegister` takes.
class LuaCallbackManager
{
public:
    static constexpr const char *CALLBACKS_FILE = "colorpicker/init/callbacks.lua";

    // Runs the callbacks file of the runtime's scripts folder once; later calls do nothing.
    void load_callbacks();
    // The same against a given state and scripts folder (the runtime's in the program).
    void load_callbacks(lua_State *L, const QString &scripts_dir);

    bool is_loaded() const { return m_loaded; }
    bool has_callback(const QString &name) const { return m_callbacks.contains(name); }
    QStringList names() const { return m_callbacks.keys(); }
    // The callback's result (several results as a list); an invalid QVariant when there is no
    // such callback, it returned nothing, or it failed.
    QVariant call(const QString &name, const QVariantList &args = {});

    void on_color_label_click(int index);
    void on_color_label_double_click(int index);
    void on_clear_button_click(int index);
    void on_make_scripts_button_click();
    void on_asxc_button_click(const QString &name);
    void on_text_field_double_click(int index);
    // "left" runs the Lua global pickToNextColorRegister, "right" clearLastPick, each only when
    // it is set; x and y are not used.
    void on_mouse_clicked(const QString &button, int x, int y);

    // Forgets every callback and the loaded flag (tests, and a runtime that was rebuilt).
    void reset();

private:
    void call_global(const char *name);
    // The working runtime's state.
    static lua_State *runtime_state();

    QHash<QString, LuaFunctionRef> m_callbacks;
    bool m_loaded = false;
    lua_State *m_state = nullptr;
};

LuaCallbackManager &get_callback_manager();
