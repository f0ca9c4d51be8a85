#pragma once

#include "core/lua/lua_value.h"

#include <QList>
#include <QStringList>

// A stand-alone chooser for scripts that build their own format lists; it is not tied to the
// tool's format list. Indexes count from 0.
class FormatChooserProxy : public LuaHostObject
{
public:
    void addItem(const QString &text) { m_items.append(text); }
    int getItemCount() const { return static_cast<int>(m_items.size()); }
    // The empty text out of range.
    QString getItemAt(int i) const;
    int getSelectedIndex() const { return m_selected; }
    // Selects i when it is in range and then calls every listener with nil; a failing listener
    // does not stop the others. Out of range: nothing.
    void setSelectedIndex(int i);
    void addActionListener(const LuaFunctionRef &fn) { m_listeners.append(fn); }

    QByteArray lua_type_name() const override { return QByteArrayLiteral("FormatChooser"); }
    bool lua_has_method(const QByteArray &name) const override;
    QVariantList lua_call(const QByteArray &name, LuaArgs &args) override;

private:
    QStringList m_items;
    int m_selected = 0;
    QList<LuaFunctionRef> m_listeners;
};
