#include "core/lua/lua_convert.h"

#include "core/lua/lua_error.h"
#include "core/lua/lua_function_ref.h"
#include "core/lua/lua_stack_guard.h"
#include "core/lua/lua_state_life.h"
#include "core/lua/lua_table_ref.h"

#include <QSet>
#include <QStringList>

#include <cmath>
#include <new>

namespace {

bool is_integral(double d)
{
    return std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0;
}

QVariant number_value(lua_State *L, int index)
{
    const double d = lua_tonumber(L, index);
    if (is_integral(d))
        return QVariant(qlonglong(d));
    return QVariant(d);
}

int absolute(lua_State *L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

// Book-keeping of one deep copy: how deep, how much, and which tables are on the current path.
struct CopyContext
{
    explicit CopyContext(const LuaConvertLimits &l) : limits(l) {}

    const LuaConvertLimits &limits;
    int depth = 0;
    qsizetype entries = 0;
    qsizetype bytes = 0;
    QSet<const void *> path;

    void enter(lua_State *L, int index)
    {
        if (depth >= limits.max_depth)
            throw LuaError(
                QStringLiteral("table nested deeper than %1 levels").arg(limits.max_depth));
        const void *p = lua_topointer(L, index);
        if (path.contains(p))
            throw LuaError(QStringLiteral("table contains itself (cycle)"));
        if (!lua_checkstack(L, 8))
            throw LuaError(QStringLiteral("Lua stack exhausted while copying a table"));
        path.insert(p);
        ++depth;
    }
    void leave(lua_State *L, int index)
    {
        path.remove(lua_topointer(L, index));
        --depth;
    }
    void count_entry()
    {
        if (++entries > limits.max_entries)
            throw LuaError(
                QStringLiteral("table has more than %1 entries").arg(limits.max_entries));
    }
    QString string(lua_State *L, int index)
    {
        size_t len = 0;
        const char *s = lua_tolstring(L, index, &len);
        if (qsizetype(len) > limits.max_string_bytes)
            throw LuaError(QStringLiteral("string of %1 bytes exceeds the limit of %2 bytes")
                               .arg(qulonglong(len))
                               .arg(limits.max_string_bytes));
        bytes += qsizetype(len);
        if (bytes > limits.max_total_bytes)
            throw LuaError(QStringLiteral("table holds more than %1 bytes of text")
                               .arg(limits.max_total_bytes));
        return QString::fromUtf8(s, qsizetype(len));
    }
};

QVariant copy_value(lua_State *L, int index, CopyContext &ctx, bool as_data);

// The key at `index` as the map key text; false for key types a map cannot hold.
bool key_text(lua_State *L, int index, CopyContext &ctx, QString *out)
{
    switch (lua_type(L, index)) {
    case LUA_TSTRING:
        *out = ctx.string(L, index);
        return true;
    case LUA_TNUMBER:
    case LUA_TBOOLEAN:
        *out = lua_convert::to_display_string(L, index);
        return true;
    default:
        return false;
    }
}

QVariant copy_table(lua_State *L, int index, CopyContext &ctx, bool as_data)
{
    index = absolute(L, index);
    ctx.enter(L, index);
    QList<std::pair<QVariant, QVariant>> entries;
    bool sequence = true;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        ctx.count_entry();
        QVariant key;
        const int key_type = lua_type(L, -2);
        if (key_type == LUA_TNUMBER) {
            key = number_value(L, -2);
        } else if (key_type == LUA_TSTRING) {
            key = ctx.string(L, -2);
        } else if (key_type == LUA_TBOOLEAN) {
            key = bool(lua_toboolean(L, -2));
        }
        if (key.isValid()) {
            sequence = sequence && key.typeId() == QMetaType::LongLong;
            entries.append({key, copy_value(L, lua_gettop(L), ctx, as_data)});
        }
        lua_pop(L, 1);
    }
    ctx.leave(L, index);
    if (as_data) {
        LuaTableData data;
        data.entries = std::move(entries);
        return QVariant::fromValue(data);
    }
    if (sequence && !entries.isEmpty()) {
        QVariantList list(entries.size());
        QList<bool> seen(entries.size(), false);
        bool dense = true;
        for (const auto &[key, value] : entries) {
            const qlonglong k = key.toLongLong();
            if (k < 1 || k > entries.size() || seen[k - 1]) {
                dense = false;
                break;
            }
            seen[k - 1] = true;
            list[k - 1] = value;
        }
        if (dense)
            return list;
    }
    QVariantMap map;
    for (const auto &[key, value] : entries) {
        if (key.typeId() == QMetaType::Bool)
            map.insert(key.toBool() ? QStringLiteral("true") : QStringLiteral("false"), value);
        else if (key.typeId() == QMetaType::Double)
            map.insert(QString::number(key.toDouble(), 'g', 14), value);
        else
            map.insert(key.toString(), value);
    }
    return map;
}

QVariant copy_value(lua_State *L, int index, CopyContext &ctx, bool as_data)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return bool(lua_toboolean(L, index));
    case LUA_TNUMBER:
        return number_value(L, index);
    case LUA_TSTRING:
        return ctx.string(L, index);
    case LUA_TTABLE:
        return copy_table(L, index, ctx, as_data);
    case LUA_TFUNCTION:
        return QVariant::fromValue(LuaFunctionRef(L, index));
    case LUA_TUSERDATA:
        if (LuaObjectPtr object = lua_convert::to_object(L, index))
            return QVariant::fromValue(object);
        return {};
    default:
        return {};
    }
}

// Every key/value pair with nested tables as maps too (no sequence detection).
QVariantMap copy_map(lua_State *L, int index, CopyContext &ctx)
{
    index = absolute(L, index);
    ctx.enter(L, index);
    QVariantMap map;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        ctx.count_entry();
        QString key;
        if (key_text(L, lua_gettop(L) - 1, ctx, &key)) {
            const int value = lua_gettop(L);
            map.insert(key, lua_istable(L, value) ? QVariant(copy_map(L, value, ctx))
                                                  : copy_value(L, value, ctx, false));
        }
        lua_pop(L, 1);
    }
    ctx.leave(L, index);
    return map;
}

// The value already at the top of the stack of a LuaTableRef/LuaFunctionRef push.
void push_ref(lua_State *L, const LuaRef &ref)
{
    if (ref.life() && ref.life() != LuaStateLife::of(L))
        throw LuaError(QStringLiteral("value belongs to another Lua state"));
    ref.push(L);
}

void push_value(lua_State *L, const QVariant &value, const LuaConvertLimits &limits, int depth);

void push_map_entries(lua_State *L, const QVariantMap &map, const LuaConvertLimits &limits,
                      int depth)
{
    lua_createtable(L, 0, int(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QByteArray key = it.key().toUtf8();
        lua_pushlstring(L, key.constData(), size_t(key.size()));
        push_value(L, it.value(), limits, depth + 1);
        lua_rawset(L, -3);
    }
}

void push_list_entries(lua_State *L, const QVariantList &list, const LuaConvertLimits &limits,
                       int depth)
{
    lua_createtable(L, int(list.size()), 0);
    for (qsizetype i = 0; i < list.size(); ++i) {
        push_value(L, list.at(i), limits, depth + 1);
        lua_rawseti(L, -2, int(i + 1));
    }
}

void push_value(lua_State *L, const QVariant &value, const LuaConvertLimits &limits, int depth)
{
    if (depth > limits.max_depth)
        throw LuaError(QStringLiteral("value nested deeper than %1 levels").arg(limits.max_depth));
    if (!lua_checkstack(L, 4))
        throw LuaError(QStringLiteral("Lua stack exhausted"));
    if (!value.isValid() || value.typeId() == QMetaType::Nullptr) {
        lua_pushnil(L);
        return;
    }
    const int type = value.typeId();
    switch (type) {
    case QMetaType::Bool:
        lua_pushboolean(L, value.toBool());
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        lua_pushnumber(L, lua_Number(value.toLongLong()));
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        lua_pushnumber(L, value.toDouble());
        return;
    case QMetaType::QString: {
        const QByteArray bytes = value.toString().toUtf8();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        return;
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
        push_list_entries(L, value.toList(), limits, depth);
        return;
    case QMetaType::QVariantMap:
        push_map_entries(L, value.toMap(), limits, depth);
        return;
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QVariantMap map;
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            map.insert(it.key(), it.value());
        push_map_entries(L, map, limits, depth);
        return;
    }
    default:
        break;
    }
    if (type == qMetaTypeId<LuaTableRef>())
        return push_ref(L, value.value<LuaTableRef>());
    if (type == qMetaTypeId<LuaFunctionRef>())
        return push_ref(L, value.value<LuaFunctionRef>());
    if (type == qMetaTypeId<LuaObjectPtr>())
        return lua_convert::push_object(L, value.value<LuaObjectPtr>());
    if (type == qMetaTypeId<LuaHostFunction>())
        return lua_convert::push_function(L, value.value<LuaHostFunction>());
    if (type == qMetaTypeId<LuaTableData>()) {
        const LuaTableData data = value.value<LuaTableData>();
        lua_createtable(L, 0, int(data.size()));
        for (const auto &[key, entry] : data.entries) {
            if (!key.isValid())
                continue;
            push_value(L, key, limits, depth + 1);
            push_value(L, entry, limits, depth + 1);
            if (lua_isnil(L, -2))
                lua_pop(L, 2);
            else
                lua_rawset(L, -3);
        }
        return;
    }
    if (value.canConvert<QString>()) {
        const QByteArray bytes = value.toString().toUtf8();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        return;
    }
    lua_pushnil(L);
}

} // namespace

namespace lua_convert {

void push(lua_State *L, const QVariant &value, const LuaConvertLimits &limits)
{
    const int top = lua_gettop(L);
    try {
        push_value(L, value, limits, 0);
    } catch (...) {
        lua_settop(L, top);
        throw;
    }
}

void push_map(lua_State *L, const QVariantMap &map, const LuaConvertLimits &limits)
{
    push(L, QVariant(map), limits);
}

void push_list(lua_State *L, const QVariantList &list, const LuaConvertLimits &limits)
{
    push(L, QVariant(list), limits);
}

QVariant to_handle(lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return bool(lua_toboolean(L, index));
    case LUA_TNUMBER:
        return number_value(L, index);
    case LUA_TSTRING: {
        size_t len = 0;
        const char *s = lua_tolstring(L, index, &len);
        return QString::fromUtf8(s, qsizetype(len));
    }
    case LUA_TTABLE:
        return QVariant::fromValue(LuaTableRef(L, index));
    case LUA_TFUNCTION:
        return QVariant::fromValue(LuaFunctionRef(L, index));
    case LUA_TUSERDATA:
        if (LuaObjectPtr object = to_object(L, index))
            return QVariant::fromValue(object);
        return {};
    default:
        return {};
    }
}

QVariant to_variant(lua_State *L, int index, const LuaConvertLimits &limits)
{
    LuaStackGuard guard(L);
    CopyContext ctx(limits);
    return copy_value(L, absolute(L, index), ctx, false);
}

QVariantMap table_to_map(lua_State *L, int index, const LuaConvertLimits &limits)
{
    LuaStackGuard guard(L);
    index = absolute(L, index);
    if (!lua_istable(L, index))
        throw LuaError(QStringLiteral("table expected, got %1").arg(luaL_typename(L, index)));
    CopyContext ctx(limits);
    return copy_map(L, index, ctx);
}

QVariantList table_to_list(lua_State *L, int index, const LuaConvertLimits &limits)
{
    LuaStackGuard guard(L);
    index = absolute(L, index);
    if (!lua_istable(L, index))
        throw LuaError(QStringLiteral("table expected, got %1").arg(luaL_typename(L, index)));
    CopyContext ctx(limits);
    QVariantList list;
    for (int i = 1;; ++i) {
        lua_rawgeti(L, index, i);
        if (lua_isnil(L, -1))
            break;
        ctx.count_entry();
        const int value = lua_gettop(L);
        list.append(lua_istable(L, value) ? QVariant(copy_map(L, value, ctx))
                                          : copy_value(L, value, ctx, false));
        lua_pop(L, 1);
    }
    return list;
}

LuaTableData table_to_data(lua_State *L, int index, const LuaConvertLimits &limits)
{
    LuaStackGuard guard(L);
    index = absolute(L, index);
    if (!lua_istable(L, index))
        throw LuaError(QStringLiteral("table expected, got %1").arg(luaL_typename(L, index)));
    CopyContext ctx(limits);
    return copy_table(L, index, ctx, true).value<LuaTableData>();
}

QString to_display_string(lua_State *L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return QStringLiteral("nil");
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? QStringLiteral("true") : QStringLiteral("false");
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        lua_pushvalue(L, index);
        size_t len = 0;
        const char *s = lua_tolstring(L, -1, &len);
        QString text = QString::fromUtf8(s, qsizetype(len));
        lua_pop(L, 1);
        return text;
    }
    default:
        return QStringLiteral("%1: %2")
            .arg(QString::fromLatin1(luaL_typename(L, index)))
            .arg(quintptr(lua_topointer(L, index)), 0, 16);
    }
}

} // namespace lua_convert
