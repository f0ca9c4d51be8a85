#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

#include <lua.hpp>

class LuaFunctionRef;
class LuaTableRef;
class LuaHostObject;

// The arguments of a host function or method as Lua passed them, indexed from 0. Readers that
// expect a type throw LuaError ("bad argument #n ...") when the value does not fit; the
// trampoline turns that into a Lua error in the calling script.
class LuaArgs
{
public:
    LuaArgs(lua_State *L, int first_stack_index, int count);

    lua_State *state() const { return m_state; }
    int size() const { return m_count; }
    // Stack index of argument i (0 when out of range).
    int stack_index(int i) const;
    // LUA_TNONE when out of range.
    int type(int i) const;
    bool is_nil(int i) const;
    bool is_string(int i) const;
    bool is_number(int i) const;
    bool is_table(int i) const;

    // Numbers (integral ones as qlonglong), strings (as QString), booleans and nil as such;
    // tables as LuaTableRef, functions as LuaFunctionRef, host objects as LuaObjectPtr.
    QVariant value(int i) const;
    QVariantList values() const;

    // A number, or a text that reads as one; fractions are truncated toward zero.
    qlonglong to_int(int i) const;
    qlonglong to_int(int i, qlonglong def) const;
    double to_number(int i) const;
    double to_number(int i, double def) const;
    // Strings and numbers as text, booleans as "true"/"false", nil as the empty text.
    QString to_string(int i) const;
    QString to_string(int i, const QString &def) const;
    // Any argument as Lua's tostring gives it (__tostring included, run protected); throws
    // LuaError when __tostring fails.
    QString text(int i) const;
    // Every argument's text joined by single spaces, as print writes them.
    QString joined() const;
    // The exact bytes of a string argument.
    QByteArray to_bytes(int i) const;
    // Lua truth: false only for nil and false.
    bool to_bool(int i) const;
    bool to_bool(int i, bool def) const;
    LuaTableRef table(int i) const;
    LuaFunctionRef function(int i) const;
    // The host object of a handle argument, null for anything else.
    std::shared_ptr<LuaHostObject> object(int i) const;
    template <typename T> std::shared_ptr<T> object_as(int i) const
    {
        return std::dynamic_pointer_cast<T>(object(i));
    }

private:
    [[noreturn]] void bad_argument(int i, const char *expected) const;

    lua_State *m_state;
    int m_first;
    int m_count;
};
