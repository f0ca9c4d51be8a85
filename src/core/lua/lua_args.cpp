#include "core/lua/lua_args.h"

#include "core/lua/lua_convert.h"
#include "core/lua/lua_error.h"
#include "core/lua/lua_function_ref.h"
#include "core/lua/lua_host_object.h"
#include "core/lua/lua_state.h"
#include "core/lua/lua_table_ref.h"

#include <cmath>

LuaArgs::LuaArgs(lua_State *L, int first_stack_index, int count)
    : m_state(L), m_first(first_stack_index), m_count(count < 0 ? 0 : count)
{
}

int LuaArgs::stack_index(int i) const
{
    return (i >= 0 && i < m_count) ? m_first + i : 0;
}

int LuaArgs::type(int i) const
{
    const int index = stack_index(i);
    return index ? lua_type(m_state, index) : LUA_TNONE;
}

bool LuaArgs::is_nil(int i) const
{
    const int t = type(i);
    return t == LUA_TNONE || t == LUA_TNIL;
}

bool LuaArgs::is_string(int i) const
{
    return type(i) == LUA_TSTRING;
}
bool LuaArgs::is_number(int i) const
{
    return type(i) == LUA_TNUMBER;
}
bool LuaArgs::is_table(int i) const
{
    return type(i) == LUA_TTABLE;
}

QVariant LuaArgs::value(int i) const
{
    const int index = stack_index(i);
    return index ? lua_convert::to_handle(m_state, index) : QVariant();
}

QVariantList LuaArgs::values() const
{
    QVariantList out;
    out.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        out.append(value(i));
    return out;
}

void LuaArgs::bad_argument(int i, const char *expected) const
{
    const char *got = lua_typename(m_state, type(i));
    throw LuaError(
        QStringLiteral("bad argument #%1 (%2 expected, got %3)")
            .arg(i + 1)
            .arg(QString::fromLatin1(expected), QString::fromLatin1(got ? got : "no value")));
}

double LuaArgs::to_number(int i) const
{
    const int index = stack_index(i);
    if (!index || !lua_isnumber(m_state, index))
        bad_argument(i, "number");
    return lua_tonumber(m_state, index);
}

double LuaArgs::to_number(int i, double def) const
{
    return is_nil(i) ? def : to_number(i);
}

qlonglong LuaArgs::to_int(int i) const
{
    const double d = to_number(i);
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        bad_argument(i, "integer");
    return qlonglong(std::trunc(d));
}

qlonglong LuaArgs::to_int(int i, qlonglong def) const
{
    return is_nil(i) ? def : to_int(i);
}

QString LuaArgs::to_string(int i) const
{
    switch (type(i)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return QString();
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
        return lua_convert::to_display_string(m_state, stack_index(i));
    default:
        bad_argument(i, "string");
    }
}

QString LuaArgs::to_string(int i, const QString &def) const
{
    return is_nil(i) ? def : to_string(i);
}

QString LuaArgs::text(int i) const
{
    const int index = stack_index(i);
    return index ? LuaState::to_text(m_state, index) : QStringLiteral("nil");
}

QString LuaArgs::joined() const
{
    QStringList parts;
    for (int i = 0; i < m_count; ++i)
        parts.append(text(i));
    return parts.join(QLatin1Char(' '));
}

QByteArray LuaArgs::to_bytes(int i) const
{
    const int t = type(i);
    if (t != LUA_TSTRING && t != LUA_TNUMBER)
        bad_argument(i, "string");
    lua_pushvalue(m_state, stack_index(i));
    size_t len = 0;
    const char *s = lua_tolstring(m_state, -1, &len);
    QByteArray bytes(s, qsizetype(len));
    lua_pop(m_state, 1);
    return bytes;
}

bool LuaArgs::to_bool(int i) const
{
    const int index = stack_index(i);
    return index && lua_toboolean(m_state, index);
}

bool LuaArgs::to_bool(int i, bool def) const
{
    return is_nil(i) ? def : to_bool(i);
}

LuaTableRef LuaArgs::table(int i) const
{
    if (type(i) != LUA_TTABLE)
        bad_argument(i, "table");
    return LuaTableRef(m_state, stack_index(i));
}

LuaFunctionRef LuaArgs::function(int i) const
{
    if (type(i) != LUA_TFUNCTION)
        bad_argument(i, "function");
    return LuaFunctionRef(m_state, stack_index(i));
}

std::shared_ptr<LuaHostObject> LuaArgs::object(int i) const
{
    const int index = stack_index(i);
    return index ? lua_convert::to_object(m_state, index) : nullptr;
}
