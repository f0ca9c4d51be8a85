#pragma once

#include <QMetaType>
#include <QVariant>

// What kind of value a QVariant holds, for readers that accept settings, Lua values and script
// arguments of several stored types.
namespace variant_kinds {

inline bool is_integer_type(int type_id)
{
    switch (type_id) {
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
        return true;
    default:
        return false;
    }
}

inline bool is_real_type(int type_id)
{
    return type_id == QMetaType::Double || type_id == QMetaType::Float;
}

inline bool is_text_type(int type_id)
{
    return type_id == QMetaType::QString || type_id == QMetaType::QByteArray;
}

inline bool is_integer(const QVariant &v)
{
    return is_integer_type(v.typeId());
}
inline bool is_real(const QVariant &v)
{
    return is_real_type(v.typeId());
}
inline bool is_number(const QVariant &v)
{
    return is_integer(v) || is_real(v);
}
inline bool is_text(const QVariant &v)
{
    return is_text_type(v.typeId());
}

} // namespace variant_kinds
