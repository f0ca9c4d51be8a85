#pragma once

#include "core/lua/lua_value.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class PickerFacade;
class ColorRegisterManager;
class LuaScriptRuntime;
class LuaCallbackManager;

// The script API object, seen by Lua as the global `_9cove`. It holds no picking logic: every
// method converts its arguments, calls the main window's facade, the register store or the
// settings store, and converts the results back (several results stay several Lua results).
// Register indexes here are store indexes: 0..9 the base registers, 10.. the extras.
class LuaBridge : public QObject
{
    Q_OBJECT

public:
    using MethodTable = QList<std::pair<QByteArray, LuaHostFunction>>;

    explicit LuaBridge(PickerFacade *facade, QObject *parent = nullptr);
    ~LuaBridge() override;

    PickerFacade *facade() const { return m_facade; }

    // The handle registered as `_9cove`; one per bridge.
    LuaObjectPtr lua_object();
    // Every method of `_9cove`, in registration order; a callable receives the arguments
    // without the object.
    const MethodTable &lua_methods() const { return m_methods; }
    // One method by name; an empty function when there is none.
    LuaHostFunction lua_method(const QByteArray &name) const;

    // Hands the API to the runtime (`_9cove`, the globals, `package["9cove"].callbacks`), then
    // loads the callbacks script once. The main window calls it at start-up.
    void attach(LuaScriptRuntime &runtime, LuaCallbackManager &callbacks);

    // Joins values as print does: Lua's tostring of each (__tostring included), separated by
    // single spaces. Throws LuaError when a __tostring fails.
    static QString join_values(LuaArgs &args);

Q_SIGNALS:
    // Connected to the slot that shows an information box (queued from other threads).
    void show_message_signal(const QString &title, const QString &message);
    // Connected to the slot that redraws the register rows and the image markers.
    void update_ui_signal();

private:
    void def(const char *name, LuaHostFunction fn);
    void alias(const char *name, const char *existing);
    ColorRegisterManager &store() const;

    void add_dialog_methods();
    void add_image_methods();
    void add_register_methods();
    void add_extra_and_region_methods();
    void add_system_methods();

    PickerFacade *m_facade;
    MethodTable m_methods;
    LuaObjectPtr m_object;
};
