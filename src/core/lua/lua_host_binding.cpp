/*
 * Implements lua_convert's push_function, push_object and to_object. Both kinds of userdata hold a
 * C++ value built with placement new and destroyed by their __gc metamethod. Each metamethod that
 * can throw and each trampoline runs its C++ code through run_host_code, which catches exceptions
 * inside the C++ frame and only then lets the caller call lua_error. That way no C++ destructor is
 * skipped by Lua's error unwinding. Method lookups build a closure over the handle and the method
 * name.
 */
#include "core/lua/lua_convert.h"

#include "core/lua/lua_error.h"
#include "core/lua/lua_state_life.h"

#include <new>

// Host functions and host objects as Lua sees them: closures over a userdata that owns the
// C++ callable, and userdata handles whose metatable dispatches methods and fields.
namespace {

const char FUNCTION_META[] = "qrv.host_function";
const char OBJECT_META[] = "qrv.host_object";

// Host code runs with the memory cap lifted (a refused allocation would unwind with longjmp
// through C++ frames) and off the script's clock (a dialog may wait for the user).
class HostScope
{
public:
    explicit HostScope(lua_State *L) : m_life(LuaStateLife::of(L))
    {
        if (m_life)
            m_life->enter_host();
    }
    // Leaves host mode on every exit path, including exceptions, because the scope is destroyed
    // while unwinding.
    ~HostScope()
    {
        if (m_life)
            m_life->leave_host();
    }

private:
    std::shared_ptr<LuaStateLife> m_life;
};

// Runs `body` (which leaves its results on the stack and returns their count). A C++ failure
// leaves its message on the stack and -1; the caller raises the Lua error once every C++
// object of this frame is gone.
template <typename Body> int run_host_code(lua_State *L, Body &&body)
{
    HostScope scope(L);
    QByteArray failure;
    try {
        // On success the body's result count is returned directly; only failures fall through to
        // push a message.
        return body();
    } catch (const LuaError &e) {
        failure = e.message().toUtf8();
    } catch (const std::exception &e) {
        failure = QByteArray(e.what());
    } catch (...) {
        failure = QByteArrayLiteral("unknown host error");
    }
    // Pushed after the catch blocks end, so the exception object is already destroyed before the
    // caller raises the error.
    lua_pushlstring(L, failure.constData(), size_t(failure.size()));
    return -1;
}

int push_results(lua_State *L, const QVariantList &results)
{
    // Reserves a slot for each result plus a margin; if that fails, a LuaError is thrown before
    // anything is pushed.
    if (!lua_checkstack(L, int(results.size()) + 4))
        throw LuaError(QStringLiteral("too many results"));
    for (const QVariant &v : results)
        lua_convert::push(L, v);
    return int(results.size());
}

int function_gc(lua_State *L)
{
    // The userdata block is the LuaHostFunction itself, so its destructor runs in place and Lua
    // frees the raw memory.
    auto *fn = static_cast<LuaHostFunction *>(lua_touserdata(L, 1));
    if (fn)
        fn->~LuaHostFunction();
    return 0;
}

int function_trampoline(lua_State *L)
{
    const int n = run_host_code(L, [L] {
        // Upvalue 1 is the userdata that owns the callable, set by push_function.
        auto *fn = static_cast<LuaHostFunction *>(lua_touserdata(L, lua_upvalueindex(1)));
        if (!fn || !*fn)
            throw LuaError(QStringLiteral("host function is gone"));
        // Every stack value is an argument, starting at index 1.
        LuaArgs args(L, 1, lua_gettop(L));
        const QVariantList results = (*fn)(args);
        return push_results(L, results);
    });
    if (n < 0)
        return lua_error(L);
    return n;
}

LuaObjectPtr *object_slot(lua_State *L, int index)
{
    // Only userdata whose metatable is exactly the OBJECT_META one counts as a host handle. Other
    // userdata and non-userdata values give null.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    luaL_getmetatable(L, OBJECT_META);
    const bool ours = lua_rawequal(L, -1, -2);
    lua_pop(L, 2);
    // Both metatables are popped before returning, so the caller's stack is unchanged.
    return ours ? static_cast<LuaObjectPtr *>(lua_touserdata(L, index)) : nullptr;
}

int object_gc(lua_State *L)
{
    if (auto *slot = object_slot(L, 1))
        slot->~LuaObjectPtr();
    return 0;
}

int method_trampoline(lua_State *L)
{
    const int n = run_host_code(L, [L] {
        // Upvalue 1 is the handle and upvalue 2 the method name, both captured by object_index.
        LuaObjectPtr object = lua_convert::to_object(L, lua_upvalueindex(1));
        size_t len = 0;
        const char *name = lua_tolstring(L, lua_upvalueindex(2), &len);
        if (!object || !name)
            throw LuaError(QStringLiteral("host object is gone"));
        int first = 1;
        // `obj:m(a)` passes the object first; `obj.m(a)` does not. Both reach the method as (a).
        if (lua_gettop(L) >= 1 && lua_convert::to_object(L, 1).get() == object.get())
            first = 2;
        // Example: obj:m(5) leaves two stack values with the object first, so first = 2 and the
        // count is 1. obj.m(5) gives first = 1 and the count is also 1.
        LuaArgs args(L, first, lua_gettop(L) - first + 1);
        const QVariantList results = object->lua_call(QByteArray(name, qsizetype(len)), args);
        return push_results(L, results);
    });
    if (n < 0)
        return lua_error(L);
    return n;
}

int object_index(lua_State *L)
{
    const int n = run_host_code(L, [L] {
        LuaObjectPtr object = lua_convert::to_object(L, 1);
        // Keys that are not strings, or a receiver that is not a host handle, read as nil instead
        // of raising an error.
        if (!object || lua_type(L, 2) != LUA_TSTRING) {
            lua_pushnil(L);
            return 1;
        }
        size_t len = 0;
        const char *s = lua_tolstring(L, 2, &len);
        const QByteArray name(s, qsizetype(len));
        // Methods take precedence over fields of the same name. A new closure is built on each
        // lookup, so two reads of obj.m are different function values.
        if (object->lua_has_method(name)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushcclosure(L, method_trampoline, 2);
            return 1;
        }
        if (auto field = object->lua_field(name)) {
            lua_convert::push(L, *field);
            return 1;
        }
        lua_pushnil(L);
        return 1;
    });
    if (n < 0)
        return lua_error(L);
    return n;
}

int object_newindex(lua_State *L)
{
    const int n = run_host_code(L, [L] {
        LuaObjectPtr object = lua_convert::to_object(L, 1);
        // The key is converted to text before the checks, so the error message can name it even
        // when it is not a string.
        const QString key = lua_convert::to_display_string(L, 2);
        // The value arrives as a handle, so tables reach the setter as LuaTableRef and are not
        // copied. A missing object, a non-string key or a refused set raises an error.
        if (!object || lua_type(L, 2) != LUA_TSTRING ||
            !object->lua_set_field(key.toUtf8(), lua_convert::to_handle(L, 3)))
            throw LuaError(QStringLiteral("cannot assign field '%1' of %2")
                               .arg(key, object ? QString::fromUtf8(object->lua_type_name())
                                                : QStringLiteral("object")));
        return 0;
    });
    if (n < 0)
        return lua_error(L);
    return n;
}

int object_tostring(lua_State *L)
{
    LuaObjectPtr *slot = object_slot(L, 1);
    // Falls back to the generic name when the slot is missing or holds no object.
    const QByteArray type = slot && *slot ? (*slot)->lua_type_name() : QByteArrayLiteral("object");
    lua_pushfstring(L, "%s: %p", type.constData(),
                    slot ? static_cast<void *>(slot->get()) : nullptr);
    return 1;
}

int object_eq(lua_State *L)
{
    LuaObjectPtr *a = object_slot(L, 1);
    LuaObjectPtr *b = object_slot(L, 2);
    // Two handles are equal when they share the same C++ object, even as separate userdata.
    lua_pushboolean(L, a && b && a->get() == b->get());
    return 1;
}

void push_object_metatable(lua_State *L)
{
    // Filled only on the first call; later calls reuse the metatable stored in the registry under
    // OBJECT_META.
    if (luaL_newmetatable(L, OBJECT_META)) {
        const luaL_Reg entries[] = {{"__gc", object_gc},
                                    {"__index", object_index},
                                    {"__newindex", object_newindex},
                                    {"__tostring", object_tostring},
                                    {"__eq", object_eq},
                                    {nullptr, nullptr}};
        luaL_register(L, nullptr, entries);
        // A __metatable field makes getmetatable return this text and stops scripts from replacing
        // the metatable.
        lua_pushliteral(L, "host object");
        lua_setfield(L, -2, "__metatable");
    }
}

} // namespace

namespace lua_convert {

void push_function(lua_State *L, LuaHostFunction fn)
{
    void *memory = lua_newuserdata(L, sizeof(LuaHostFunction));
    // The callable is moved into the userdata block. From here Lua's collector decides its
    // lifetime, and function_gc destroys it.
    new (memory) LuaHostFunction(std::move(fn));
    if (luaL_newmetatable(L, FUNCTION_META)) {
        lua_pushcfunction(L, function_gc);
        lua_setfield(L, -2, "__gc");
        lua_pushliteral(L, "host function");
        lua_setfield(L, -2, "__metatable");
    }
    // The userdata becomes the closure's only upvalue, so it lives as long as the function does.
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, function_trampoline, 1);
}

void push_object(lua_State *L, LuaObjectPtr object)
{
    // A null object pushes nil, so scripts never get a handle without an object.
    if (!object) {
        lua_pushnil(L);
        return;
    }
    void *memory = lua_newuserdata(L, sizeof(LuaObjectPtr));
    // Each push makes a new userdata with its own shared_ptr, so the object lives while any handle
    // to it does.
    new (memory) LuaObjectPtr(std::move(object));
    push_object_metatable(L);
    lua_setmetatable(L, -2);
}

LuaObjectPtr to_object(lua_State *L, int index)
{
    LuaObjectPtr *slot = object_slot(L, index);
    // Returns a copy of the shared_ptr, so the caller keeps the object alive even if the handle is
    // collected.
    return slot ? *slot : nullptr;
}

} // namespace lua_convert
