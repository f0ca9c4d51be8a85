#pragma once

#include "core/lua/lua_value.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <utility>

// A plain Lua state for syntax checks from worker threads, with a general interface. Every call
// holds the engine's mutex, so the state is never entered by two threads at once. Results
// follow one rule: one Lua value as that value, several as a QVariantList, none as an invalid
// QVariant. execute/execute_file/eval/require/call_* throw LuaError for Lua errors.
class LuaEngine
{
public:
    // The scripts folder defaults to the one beside the program.
    explicit LuaEngine(const QString &scripts_dir = QString());
    ~LuaEngine();
    LuaEngine(const LuaEngine &) = delete;
    LuaEngine &operator=(const LuaEngine &) = delete;

    // The process-wide engine; `scripts_dir` counts only for the call that creates it.
    static LuaEngine &get_instance(const QString &scripts_dir = QString());

    // (true, "") when `code` is valid Lua, else (false, the compiler's message naming the
    // line). Never runs the code.
    std::pair<bool, QString> compile(const QString &code);

    QVariant execute(const QString &code);
    QVariant execute_file(const QString &path);
    QVariant eval(const QString &expression);
    QVariant require(const QString &name);
    // Calls the global `name`; an invalid QVariant when it is nil.
    QVariant call_function(const QString &name, const QVariantList &args = {});
    // Calls object[name] with `args` only (the object is not prepended); invalid when missing.
    QVariant call_method(const LuaTableRef &object, const QString &name,
                         const QVariantList &args = {});

    std::pair<bool, QVariant> safe_execute(const QString &code);
    std::pair<bool, QVariant> safe_call(const QString &name, const QVariantList &args = {});

    // Sets a global and remembers it, so reset() sets it again.
    void register_global(const QString &name, const QVariant &value);
    void register_function(const QString &name, LuaHostFunction fn);
    void register_object(const QString &name, LuaObjectPtr object);
    void unregister_global(const QString &name);
    QStringList registered_names() const;

    LuaTableRef create_table(const QVariantMap &map = {});
    QVariantMap table_to_dict(const LuaTableRef &table);
    QVariantList table_to_list(const LuaTableRef &table);

    // A fresh state set up as at construction, with every registered global set again.
    void reset();

    LuaTableRef globals();
    lua_State *lua() const;
    QString scripts_dir() const { return m_scripts_dir; }
    QRecursiveMutex &mutex() const { return m_mutex; }
    void set_time_limit_ms(int ms);

private:
    void set_up_state();
    QVariant run_chunk(const QByteArray &code, const QByteArray &chunk_name);
    QVariant call_pushed(int nargs_pushed_after_function, int base);

    mutable QRecursiveMutex m_mutex;
    QString m_scripts_dir;
    std::unique_ptr<LuaState> m_state;
    QList<std::pair<QString, QVariant>> m_registry;
    int m_time_limit_ms = LuaState::DEFAULT_TIME_LIMIT_MS;
};

LuaEngine &get_lua_engine();
