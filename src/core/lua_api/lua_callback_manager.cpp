/*
 * Loads the functions of the callbacks script into a hash keyed by event name and sends UI events
 * to them. The functions are found in `package["9cove"].callbacks`. load_callbacks marks itself
 * done before any work, so a missing state or a failed load is not retried until reset. The on_*
 * dispatchers call fixed event names through call, while mouse clicks run Lua globals through
 * call_global. Both loading and call_global hold the state's recursive mutex whenever the state
 * has a life record.
 */
#include "core/lua_api/lua_callback_manager.h"

#include "core/lua/lua_script_runtime.h"
#include "core/lua_api/lua_api_log.h"

#include <QDir>
#include <QFileInfo>

void LuaCallbackManager::load_callbacks()
{
    // Returns before touching the runtime, so repeated calls stay cheap.
    if (m_loaded)
        return;
    LuaScriptRuntime &runtime = get_lua_runtime();
    load_callbacks(runtime.lua(), runtime.scripts_dir());
}

lua_State *LuaCallbackManager::runtime_state()
{
    return get_lua_runtime().lua();
}

void LuaCallbackManager::load_callbacks(lua_State *L, const QString &scripts_dir)
{
    if (m_loaded)
        return;
    // Set first: a null state or a failing script still counts as loaded, and only reset allows
    // another attempt.
    m_loaded = true;
    m_state = L;
    if (!L)
        return;
    const auto life = LuaStateLife::of(L);
    std::unique_ptr<QMutexLocker<QRecursiveMutex>> lock;
    if (life)
        lock = std::make_unique<QMutexLocker<QRecursiveMutex>>(&life->mutex);

    const QString path = QDir(scripts_dir).filePath(QString::fromLatin1(CALLBACKS_FILE));
    try {
        // A missing file is not an error; the callbacks table is still read, in case it was filled
        // some other way.
        if (QFileInfo(path).isFile()) {
            QString error;
            if (!LuaState::run_file(L, path, nullptr, &error))
                throw LuaError(error);
        }
        // Raw reads: the script may have given these tables metamethods.
        LuaStackGuard guard(L);
        lua_pushliteral(L, "package");
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_istable(L, -1)) {
            lua_pushliteral(L, "9cove");
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                lua_pushliteral(L, "callbacks");
                lua_rawget(L, -2);
                if (lua_istable(L, -1)) {
                    const int table = lua_gettop(L);
                    lua_pushnil(L);
                    // Only entries that pair a string key with a function are kept; any other
                    // entry is skipped silently.
                    while (lua_next(L, table) != 0) {
                        // Only string keys name events; lua_tostring on a number key would
                        // change the key under lua_next.
                        if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1))
                            m_callbacks.insert(QString::fromUtf8(lua_tostring(L, -2)),
                                               LuaFunctionRef(L, -1));
                        // Pops only the value and leaves the key on the stack, which lua_next
                        // needs for the next step.
                        lua_pop(L, 1);
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        // A failure drops every callback collected so far, so a partly read table is never used.
        m_callbacks.clear();
        qCWarning(lcLuaApi).noquote()
            << QStringLiteral("加载回调失败: ") + QString::fromUtf8(e.what());
        return;
    }
    qCDebug(lcLuaApi).noquote() << QStringLiteral("加载了 %1 个回调").arg(m_callbacks.size());
}

QVariant LuaCallbackManager::call(const QString &name, const QVariantList &args)
{
    const auto it = m_callbacks.constFind(name);
    if (it == m_callbacks.constEnd())
        return {};
    const LuaCallResult result = it->call(args);
    // A failing callback is logged under its event name and acts like a missing one.
    if (!result.ok) {
        qCWarning(lcLuaApi).noquote() << QStringLiteral("调用 %1 失败: %2").arg(name, result.error);
        return {};
    }
    return result.value();
}

void LuaCallbackManager::on_color_label_click(int index)
{
    call(QStringLiteral("onColorLabelClick"), {index});
}

void LuaCallbackManager::on_color_label_double_click(int index)
{
    call(QStringLiteral("onColorLabelDoubleClick"), {index});
}

void LuaCallbackManager::on_clear_button_click(int index)
{
    call(QStringLiteral("onClearButtonClick"), {index});
}

void LuaCallbackManager::on_make_scripts_button_click()
{
    call(QStringLiteral("onMakeScriptsButtonClick"));
}

void LuaCallbackManager::on_asxc_button_click(const QString &name)
{
    call(QStringLiteral("onASXCButtonClick"), {name});
}

void LuaCallbackManager::on_text_field_double_click(int index)
{
    call(QStringLiteral("onTextFieldDoubleClick"), {index});
}

void LuaCallbackManager::on_mouse_clicked(const QString &button, int x, int y)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    // Buttons other than "left" and "right" are ignored.
    if (button == QLatin1String("left"))
        call_global("pickToNextColorRegister");
    else if (button == QLatin1String("right"))
        call_global("clearLastPick");
}

void LuaCallbackManager::call_global(const char *name)
{
    // Prefers the state captured at load time and falls back to the runtime's state.
    lua_State *L = m_state ? m_state : runtime_state();
    if (!L)
        return;
    const auto life = LuaStateLife::of(L);
    // A life record whose state pointer is null means the state is gone, so nothing runs.
    if (life && !life->L)
        return;
    std::unique_ptr<QMutexLocker<QRecursiveMutex>> lock;
    if (life)
        lock = std::make_unique<QMutexLocker<QRecursiveMutex>>(&life->mutex);
    LuaStackGuard guard(L);
    std::optional<QString> error = LuaState::get_global(L, name);
    // A global that is not a function is skipped silently; an error from the lookup or from the
    // call is logged.
    if (!error) {
        if (!lua_isfunction(L, -1))
            return;
        error = LuaState::pcall(L, 0, 0);
    }
    if (error)
        qCWarning(lcLuaApi).noquote()
            << QStringLiteral("调用 %1 失败: %2").arg(QString::fromLatin1(name), *error);
}

void LuaCallbackManager::reset()
{
    // Clearing m_state makes call_global fall back to the runtime's state until the next load.
    m_callbacks.clear();
    m_loaded = false;
    m_state = nullptr;
}

LuaCallbackManager &get_callback_manager()
{
    // A function-local static: a single manager for the process, created on first use.
    static LuaCallbackManager manager;
    return manager;
}
