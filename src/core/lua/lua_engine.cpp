/*
 * Wraps one LuaState behind a recursive mutex and turns its protected loads and calls into
 * QVariant results or LuaError exceptions. Most public entry points take the engine mutex and then
 * the state's own mutex, record the stack top with LuaStackGuard, push their inputs, and hand
 * result conversion to run_chunk or call_pushed, which both pass through collapse. Globals set
 * through register_global are also kept in m_registry. reset() then builds a fresh state and sets
 * them again in registration order.
 */
#include "core/lua/lua_engine.h"

#include "core/app_paths.h"
#include "core/lua/lua_log.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

const char HOST_VERSION[] = "QRVColorPicker 1.0";

QVariant collapse(const QVariantList &values)
{
    // Example: no results give an invalid QVariant, {7} gives 7, and {1, 2} stays a two-element
    // list.
    if (values.isEmpty())
        return {};
    if (values.size() == 1)
        return values.first();
    return values;
}

} // namespace

LuaEngine::LuaEngine(const QString &scripts_dir)
    : m_scripts_dir(scripts_dir.isEmpty() ? app_paths::scripts_dir() : scripts_dir)
{
    set_up_state();
}

LuaEngine::~LuaEngine() = default;

LuaEngine &LuaEngine::get_instance(const QString &scripts_dir)
{
    static QMutex creation;
    static std::atomic<LuaEngine *> instance{nullptr};
    // Double-checked creation. The acquire load pairs with the release store below, so a thread
    // that sees the pointer also sees the constructed engine, and later callers skip the mutex.
    LuaEngine *engine = instance.load(std::memory_order_acquire);
    if (!engine) {
        QMutexLocker lock(&creation);
        // Read again under the lock because another thread may have created the engine between the
        // first load and taking the mutex. Relaxed ordering is enough here because the mutex
        // orders it.
        engine = instance.load(std::memory_order_relaxed);
        if (!engine) {
            engine = new LuaEngine(scripts_dir);
            instance.store(engine, std::memory_order_release);
        }
    }
    return *engine;
}

LuaEngine &get_lua_engine()
{
    return LuaEngine::get_instance();
}

void LuaEngine::set_up_state()
{
    // The state receives the current m_time_limit_ms, so a limit set earlier carries over to a
    // state built by reset().
    m_state = std::make_unique<LuaState>(LuaState::DEFAULT_MEMORY_LIMIT, m_time_limit_ms);
    lua_State *L = m_state->get();
    QMutexLocker lock(&m_state->mutex());
    LuaStackGuard guard(L);

    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "path");
        // lua_tostring returns null when package.path is not a string. In that case an empty old
        // path is used, leaving only the scripts-folder entries.
        const QString old = QString::fromUtf8(lua_tostring(L, -1) ? lua_tostring(L, -1) : "");
        lua_pop(L, 1);
        // The scripts folder is searched first. Example: for folder /s and old path P the result
        // is /s/?.lua;/s/?/init.lua;P.
        const QString path = m_scripts_dir + QStringLiteral("/?.lua;") + m_scripts_dir +
                             QStringLiteral("/?/init.lua;") + old;
        const QByteArray bytes = path.toUtf8();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        lua_setfield(L, -2, "path");
    }
    // Drops whatever lua_getglobal left (the package table or another value) before the globals
    // are set.
    lua_settop(L, guard.top());

    // Replaces Lua's print so script output goes to the lcLua log category as one line, with the
    // values' display strings joined by spaces after a [Lua] tag. It returns no Lua results.
    lua_convert::push_function(L, [](LuaArgs &args) {
        QStringList parts{QStringLiteral("[Lua]")};
        for (int i = 0; i < args.size(); ++i)
            parts.append(lua_convert::to_display_string(args.state(), args.stack_index(i)));
        qCInfo(lcLua).noquote() << parts.join(QLatin1Char(' '));
        return QVariantList{};
    });
    lua_setglobal(L, "print");
    // Marker globals that scripts can test to learn they run inside this host.
    lua_pushstring(L, HOST_VERSION);
    lua_setglobal(L, "_TOOL_HOST_VERSION");
    lua_pushboolean(L, 1);
    lua_setglobal(L, "_IS_TOOL_HOST");
}

lua_State *LuaEngine::lua() const
{
    // The lock covers only reading m_state, not later use of the returned pointer.
    QMutexLocker lock(&m_mutex);
    return m_state->get();
}

void LuaEngine::set_time_limit_ms(int ms)
{
    QMutexLocker lock(&m_mutex);
    // Stored as well as forwarded, so set_up_state gives the same limit to a state created by
    // reset().
    m_time_limit_ms = ms;
    m_state->set_time_limit_ms(ms);
}

std::pair<bool, QString> LuaEngine::compile(const QString &code)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    const QByteArray bytes = code.toUtf8();
    // The source text is also passed as the chunk name, so messages quote it. Whatever the load
    // leaves on the stack is dropped when the guard goes out of scope.
    if (auto error = LuaState::load(L, bytes, bytes))
        return {false, *error};
    return {true, QString()};
}

QVariant LuaEngine::run_chunk(const QByteArray &code, const QByteArray &chunk_name)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    QVariantList results;
    QString error;
    // On failure the Lua message becomes a LuaError. On success the values pass through collapse.
    if (!LuaState::run(m_state->get(), code, chunk_name, &results, &error))
        throw LuaError(error);
    return collapse(results);
}

QVariant LuaEngine::execute(const QString &code)
{
    const QByteArray bytes = code.toUtf8();
    // The source doubles as the chunk name, as in compile.
    return run_chunk(bytes, bytes);
}

QVariant LuaEngine::execute_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw LuaError(QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray code = file.readAll();
    // The leading @ marks the chunk name as a file name in Lua's messages, so they show the path
    // instead of the source.
    return run_chunk(code, QByteArray("@") + path.toUtf8());
}

QVariant LuaEngine::eval(const QString &expression)
{
    // Prefixing return makes the expression's values the chunk's results, and the bare expression
    // names the chunk.
    const QByteArray code = QByteArray("return ") + expression.toUtf8();
    return run_chunk(code, expression.toUtf8());
}

QVariant LuaEngine::call_pushed(int nargs, int base)
{
    // Callers hold both mutexes and a LuaStackGuard. The function sits at base + 1 with nargs
    // arguments above it.
    lua_State *L = m_state->get();
    if (auto error = LuaState::pcall(L, nargs, LUA_MULTRET))
        throw LuaError(*error);
    QVariantList results;
    // With LUA_MULTRET every result is left above base, so all are read. to_handle keeps tables
    // and functions as references into this state instead of copying them.
    for (int i = base + 1; i <= lua_gettop(L); ++i)
        results.append(lua_convert::to_handle(L, i));
    return collapse(results);
}

QVariant LuaEngine::require(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    // base is the stack top before the function is pushed, so results start at base + 1.
    const int base = lua_gettop(L);
    lua_getglobal(L, "require");
    const QByteArray bytes = name.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    return call_pushed(1, base);
}

QVariant LuaEngine::call_function(const QString &name, const QVariantList &args)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    const int base = lua_gettop(L);
    const QByteArray bytes = name.toUtf8();
    lua_getglobal(L, bytes.constData());
    // A nil global returns an invalid QVariant without calling. A non-nil value that is not a
    // function still reaches pcall, and its error becomes a LuaError.
    if (lua_isnil(L, -1))
        return {};
    // Reserves a slot for each argument plus a margin before pushing.
    if (!lua_checkstack(L, int(args.size()) + 4))
        throw LuaError(QStringLiteral("too many arguments"));
    for (const QVariant &arg : args)
        lua_convert::push(L, arg);
    return call_pushed(int(args.size()), base);
}

QVariant LuaEngine::call_method(const LuaTableRef &object, const QString &name,
                                const QVariantList &args)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    const int base = lua_gettop(L);
    // Refused when the reference cannot be pushed into this state or does not hold a table.
    if (!object.push(L) || !lua_istable(L, -1))
        throw LuaError(QStringLiteral("call_method needs a table of this engine"));
    const QByteArray bytes = name.toUtf8();
    lua_getfield(L, -1, bytes.constData());
    // Removing the table leaves the method alone above base, giving call_pushed the same layout as
    // call_function. The table is not passed as self.
    lua_remove(L, -2);
    if (lua_isnil(L, -1))
        return {};
    if (!lua_checkstack(L, int(args.size()) + 4))
        throw LuaError(QStringLiteral("too many arguments"));
    for (const QVariant &arg : args)
        lua_convert::push(L, arg);
    return call_pushed(int(args.size()), base);
}

std::pair<bool, QVariant> LuaEngine::safe_execute(const QString &code)
{
    try {
        return {true, execute(code)};
    } catch (const std::exception &e) {
        // A LuaError's message() keeps the QString. Other std::exception types fall back to what()
        // read as UTF-8. Exceptions not derived from std::exception still propagate.
        const auto *lua_error = dynamic_cast<const LuaError *>(&e);
        return {false, lua_error ? lua_error->message() : QString::fromUtf8(e.what())};
    }
}

std::pair<bool, QVariant> LuaEngine::safe_call(const QString &name, const QVariantList &args)
{
    try {
        return {true, call_function(name, args)};
    } catch (const std::exception &e) {
        const auto *lua_error = dynamic_cast<const LuaError *>(&e);
        return {false, lua_error ? lua_error->message() : QString::fromUtf8(e.what())};
    }
}

void LuaEngine::register_global(const QString &name, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    lua_convert::push(L, value);
    lua_setglobal(L, name.toUtf8().constData());
    // Registering a name again overwrites its value in place, so it keeps its original position in
    // the order reset() replays.
    for (auto &entry : m_registry) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    m_registry.append({name, value});
}

void LuaEngine::register_function(const QString &name, LuaHostFunction fn)
{
    register_global(name, QVariant::fromValue(std::move(fn)));
}

void LuaEngine::register_object(const QString &name, LuaObjectPtr object)
{
    register_global(name, QVariant::fromValue(std::move(object)));
}

void LuaEngine::unregister_global(const QString &name)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    lua_pushnil(L);
    lua_setglobal(L, name.toUtf8().constData());
    // Setting the global to nil and forgetting the name means reset() will not bring it back.
    m_registry.removeIf([&](const auto &entry) { return entry.first == name; });
}

QStringList LuaEngine::registered_names() const
{
    QMutexLocker lock(&m_mutex);
    QStringList names;
    for (const auto &entry : m_registry)
        names.append(entry.first);
    return names;
}

LuaTableRef LuaEngine::create_table(const QVariantMap &map)
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    lua_convert::push_map(L, map);
    // The reference is built while the table is still on top of the stack; the guard then restores
    // the stack.
    return LuaTableRef(L, -1);
}

QVariantMap LuaEngine::table_to_dict(const LuaTableRef &table)
{
    QMutexLocker lock(&m_mutex);
    // Holding the engine mutex keeps reset() from replacing the state during the copy.
    return table.to_map();
}

QVariantList LuaEngine::table_to_list(const LuaTableRef &table)
{
    QMutexLocker lock(&m_mutex);
    return table.to_list();
}

LuaTableRef LuaEngine::globals()
{
    QMutexLocker lock(&m_mutex);
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    LuaStackGuard guard(L);
    // LUA_GLOBALSINDEX is the pseudo-index of the globals table.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    return LuaTableRef(L, -1);
}

void LuaEngine::reset()
{
    QMutexLocker lock(&m_mutex);
    // The old state is destroyed before the new one is built, so the two never exist at once.
    m_state.reset();
    set_up_state();
    const auto registry = m_registry;
    // set_up_state releases the state's mutex when it returns, so the mutex is taken again for the
    // replay.
    QMutexLocker state_lock(&m_state->mutex());
    lua_State *L = m_state->get();
    for (const auto &[name, value] : registry) {
        // One guard per entry, so a skipped push does not affect the stack for the next entry.
        LuaStackGuard guard(L);
        try {
            lua_convert::push(L, value);
        } catch (const LuaError &e) {
            // A handle of the old state cannot cross over; the name is dropped from Lua only.
            qCWarning(lcLua) << "reset cannot restore" << name << e.message();
            continue;
        }
        lua_setglobal(L, name.toUtf8().constData());
    }
}
