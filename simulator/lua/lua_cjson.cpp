/*
 * Gives Lua scripts a cjson table whose encode and decode go through QVariant and Qt's JSON
 * classes. encode converts its first argument with lua_convert::to_variant, then maps lists to
 * arrays and maps to objects recursively, throwing LuaError for non-finite numbers and unsupported
 * types. decode does the reverse and turns integral numbers back into integers. install stores the
 * same table as the global cjson and in package.loaded, so require returns it.
 */
#include "lua/lua_cjson.h"

#include "core/lua/lua_value.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QJsonValue to_json(const QVariant &value)
{
    const int type = value.userType();
    // An invalid variant, as nil converts, becomes JSON null.
    if (!value.isValid())
        return QJsonValue::Null;
    if (type == QMetaType::QVariantList) {
        QJsonArray array;
        for (const QVariant &item : value.toList())
            array.append(to_json(item));
        return array;
    }
    if (type == QMetaType::QVariantMap) {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object.insert(it.key(), to_json(it.value()));
        return object;
    }
    if (type == QMetaType::Bool)
        return value.toBool();
    if (type == QMetaType::LongLong || type == QMetaType::Int)
        return value.toLongLong();
    if (type == QMetaType::Double) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            throw LuaError(QStringLiteral("Cannot serialise number: must not be NaN or Inf"));
        return d;
    }
    if (type == QMetaType::QString)
        return value.toString();
    // Bytes are read as UTF-8; invalid sequences become replacement characters.
    if (type == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    // The message names a function reference as "function" and any other type as "value".
    throw LuaError(QStringLiteral("Cannot serialise %1: type not supported")
                       .arg(type == qMetaTypeId<LuaFunctionRef>() ? QStringLiteral("function")
                                                                  : QStringLiteral("value")));
}

QVariant from_json(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 2^53 every integer is exact in a double, so 3.0 becomes the integer 3 while 3.5
        // and 1e16 stay doubles.
        if (std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            return qlonglong(d);
        return d;
    }
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array: {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(from_json(item));
        return list;
    }
    case QJsonValue::Object: {
        QVariantMap map;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), from_json(it.value()));
        return map;
    }
    // Null and undefined become an invalid QVariant.
    default:
        return {};
    }
}

QVariantList encode(LuaArgs &args)
{
    if (args.size() < 1)
        throw LuaError(QStringLiteral("bad argument #1 to 'encode' (value expected)"));
    const QVariant value = lua_convert::to_variant(args.state(), args.stack_index(0));
    const QJsonValue json = to_json(value);
    if (json.isArray())
        return {QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)};
    if (json.isObject())
        return {QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact)};
    // A lone value: written inside an array, then unwrapped.
    QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    // 5 is written as "[5]" and mid(1, 1) yields "5"; a string gives "[\"a\"]" and then "\"a\"".
    return {text.mid(1, text.size() - 2)};
}

QVariantList decode(LuaArgs &args)
{
    const QByteArray text = args.to_bytes(0);
    QJsonParseError error;
    // The brackets let a top-level scalar such as 42 parse; requiring exactly one element refuses
    // "1,2" and empty text, which parse as two and zero elements.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw LuaError(QStringLiteral("Expected a JSON value: %1")
                           .arg(error.error != QJsonParseError::NoError ? error.errorString()
                                                                        : QStringLiteral("none")));
    return {from_json(doc.array().first())};
}

} // namespace

namespace lua_cjson {

void install(lua_State *L)
{
    lua_newtable(L);
    lua_convert::push_function(L, encode);
    lua_setfield(L, -2, "encode");
    lua_convert::push_function(L, decode);
    lua_setfield(L, -2, "decode");
    // One copy goes to the global; the package library must be loaded, since package.loaded is
    // read next.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "cjson");
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "cjson");
    // Pops loaded, package and the table, leaving the stack as it was on entry.
    lua_pop(L, 3);
}

} // namespace lua_cjson
