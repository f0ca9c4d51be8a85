#pragma once

#include "core/lua/lua_value.h"

#include <QStringList>

// An ordered list of module names handed to scripts: size() and get(i) with i from 0.
class ModuleListProxy : public LuaHostObject
{
public:
    explicit ModuleListProxy(QStringList names = {});

    // The ".lua" files of the scripts folder's subfolder named by a dotted text ("a.b" is a/b),
    // skipping names that begin with "_", in directory order, each as "<dotted>.<name>".
    // Empty when the folder is missing.
    static QStringList list_modules(const QString &scripts_dir, const QString &dotted);

    int size() const { return static_cast<int>(m_names.size()); }
    // The empty text out of range.
    QString get(int i) const;
    const QStringList &names() const { return m_names; }

    QByteArray lua_type_name() const override { return QByteArrayLiteral("ModuleList"); }
    bool lua_has_method(const QByteArray &name) const override;
    QVariantList lua_call(const QByteArray &name, LuaArgs &args) override;

private:
    QStringList m_names;
};
