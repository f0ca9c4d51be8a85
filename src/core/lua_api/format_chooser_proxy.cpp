/*
 * Lua reaches this host object through lua_call, which dispatches on the method name to the
 * chooser's own methods. The items, the selected index and the listeners live only in this object.
 * The selection changes only through setSelectedIndex, which calls the listeners before it
 * returns.
 */
#include "core/lua_api/format_chooser_proxy.h"

#include "core/lua_api/lua_api_log.h"

QString FormatChooserProxy::getItemAt(int i) const
{
    return i >= 0 && i < m_items.size() ? m_items.at(i) : QString();
}

void FormatChooserProxy::setSelectedIndex(int i)
{
    if (i < 0 || i >= m_items.size())
        return;
    m_selected = i;
    // A listener may add listeners; only those present now are called.
    const QList<LuaFunctionRef> listeners = m_listeners;
    for (const LuaFunctionRef &fn : listeners) {
        // Each listener gets a single nil argument.
        const LuaCallResult result = fn.call({QVariant()});
        if (!result.ok)
            qCDebug(lcLuaApi) << "format chooser listener failed:" << result.error;
    }
}

bool FormatChooserProxy::lua_has_method(const QByteArray &name) const
{
    return name == "addItem" || name == "getItemCount" || name == "getItemAt" ||
           name == "getSelectedIndex" || name == "setSelectedIndex" || name == "addActionListener";
}

QVariantList FormatChooserProxy::lua_call(const QByteArray &name, LuaArgs &args)
{
    const auto index = [&args] {
        const qlonglong i = args.to_int(0);
        // Values outside -1 to the int maximum become -1, which both callers treat as out of
        // range; otherwise 4294967296 would narrow to 0 and select the first item.
        return i < -1 || i > 0x7fffffff ? -1 : static_cast<int>(i);
    };
    if (name == "addItem") {
        addItem(args.to_string(0));
        return {};
    }
    if (name == "getItemCount")
        return {getItemCount()};
    if (name == "getItemAt")
        return {getItemAt(index())};
    if (name == "getSelectedIndex")
        return {getSelectedIndex()};
    if (name == "setSelectedIndex") {
        setSelectedIndex(index());
        return {};
    }
    if (name == "addActionListener") {
        addActionListener(args.function(0));
        return {};
    }
    // Any name that lua_has_method does not list ends here as a Lua error.
    throw LuaError(QStringLiteral("FormatChooser has no method '%1'").arg(QString::fromUtf8(name)));
}
