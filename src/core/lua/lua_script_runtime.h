#pragma once

#include "core/lua/lua_value.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <utility>

class PosList;

// The working Lua state: format scripts, the callbacks script and every script API call run
// here, on the GUI thread. Created with compatibility globals, string methods, a module path
// and the support scripts of the scripts folder; the script API is attached later.
class LuaScriptRuntime
{
public:
    using GlobalTable = QList<std::pair<QByteArray, LuaHostFunction>>;

    // The scripts folder defaults to the one beside the program (app_paths::scripts_dir()).
    explicit LuaScriptRuntime(const QString &scripts_dir = QString());
    ~LuaScriptRuntime();
    LuaScriptRuntime(const LuaScriptRuntime &) = delete;
    LuaScriptRuntime &operator=(const LuaScriptRuntime &) = delete;

    static LuaScriptRuntime &get_instance();

    // Attaches the script API: `_9cove` = bridge, every entry of `globals` as a Lua global
    // (replacing the placeholders, `print` included), `convPosColor`, and a fresh
    // `package["9cove"]` with an empty `callbacks` table.
    void set_bridge(const LuaObjectPtr &bridge, const GlobalTable &globals);
    LuaObjectPtr bridge() const { return m_bridge; }

    // Runs a chunk; its first result (handles for tables and functions), or an invalid
    // QVariant for no result. A Lua error is logged and gives an invalid QVariant.
    QVariant execute(const QString &code);
    // Runs a format script and hands over the table it returns as it is (the caller reads what
    // it needs); no value, with the reason in `error` and the console, for a Lua error or a
    // result that is not a table. Throws LuaError when dofile itself cannot be reached.
    std::optional<LuaTableRef> load_custom_format(const QString &path, QString *error = nullptr);
    // maker(poslist table, config table) as text: nil, false or "" give "", a text or number
    // itself, anything else Lua's tostring of it, a Lua error "Error: " + message.
    QString call_maker(const LuaFunctionRef &maker, const PosList &poslist,
                       const QVariantMap &config);
    // The same for several makers over the same values, in order; each maker receives tables
    // equal to the pristine ones, whatever the makers before it did to theirs.
    QStringList call_makers(const QList<LuaFunctionRef> &makers, const PosList &poslist,
                            const QVariantMap &config);

    // fn(args...) with its first result as text, read as a maker's result is; no value, and the
    // message in `error`, for a Lua error.
    std::optional<QString> call_for_text(const LuaFunctionRef &fn, const QVariantList &args,
                                         QString *error = nullptr);

    void register_global(const QByteArray &name, const QVariant &value);
    void register_function(const QByteArray &name, LuaHostFunction fn);

    // Lua tables built from host values in this state.
    LuaTableRef _dict_to_lua(const QVariantMap &map);
    LuaTableRef _list_to_lua(const QVariantList &list);
    LuaTableRef _poslist_to_lua(const PosList &poslist);
    // Pushes the poslist table onto this state's stack.
    void push_poslist(const PosList &poslist);

    lua_State *lua() const { return m_state->get(); }
    LuaState &state() const { return *m_state; }
    QRecursiveMutex &mutex() const { return m_state->mutex(); }
    QString scripts_dir() const { return m_scripts_dir; }

    void set_time_limit_ms(int ms) { m_state->set_time_limit_ms(ms); }
    void set_memory_limit(std::size_t bytes) { m_state->set_memory_limit(bytes); }

private:
    // Calls the maker at `base` + 1 with the two arguments above it; its result as text.
    QString finish_maker_call(int base);
    // A Lua result as text: nil and false empty, numbers whole where they are, tables and
    // handles through tostring (throws LuaError when __tostring fails).
    QString result_text(int index);
    void install_globals();
    void install_placeholders();
    void install_module_path();
    void load_base_modules();

    std::unique_ptr<LuaState> m_state;
    QString m_scripts_dir;
    LuaObjectPtr m_bridge;
};

LuaScriptRuntime &get_lua_runtime();
