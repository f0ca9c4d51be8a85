#pragma once

#include "core/lua_api/lua_bridge.h"

// The global functions scripts call without `_9cove`: six dialog wrappers with their own
// argument rules, and the bridge's methods under their global names (among them `print`, which
// writes to the log panel).
class LuaGlobalFunctions
{
public:
    explicit LuaGlobalFunctions(LuaBridge *bridge);

    // Name -> callable, in registration order.
    const LuaBridge::MethodTable &functions() const { return m_functions; }
    QList<QByteArray> names() const;
    LuaHostFunction function(const QByteArray &name) const;

private:
    void add_wrappers();
    void add_bound(const char *global_name, const char *method_name);

    LuaBridge *m_bridge;
    LuaBridge::MethodTable m_functions;
};
