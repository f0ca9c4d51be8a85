/*
 * Lists script module names and exposes a fixed list of them to Lua. list_modules reads a single
 * folder (no subfolders) chosen by a dotted name and builds the names. The proxy object then
 * serves those names through size and get, both counted from 0.
 */
#include "core/lua_api/module_list_proxy.h"

#include <QDir>

ModuleListProxy::ModuleListProxy(QStringList names) : m_names(std::move(names)) {}

QStringList ModuleListProxy::list_modules(const QString &scripts_dir, const QString &dotted)
{
    // Every dot is a separator, so no ".." component can lead out of the scripts folder.
    QString relative = dotted;
    relative.replace(QLatin1Char('.'), QLatin1Char('/'));
    const QDir dir(scripts_dir + QLatin1Char('/') + relative);
    QStringList names;
    // An empty scripts folder would turn the path into one rooted at the filesystem root, so it is
    // refused along with missing folders.
    if (scripts_dir.isEmpty() || !dir.exists())
        return names;
    const QStringList files =
        dir.entryList(QDir::Files | QDir::Readable | QDir::Hidden, QDir::Unsorted);
    for (const QString &file : files) {
        if (!file.endsWith(QLatin1String(".lua")) || file.startsWith(QLatin1Char('_')))
            continue;
        const QString module = file.chopped(4);
        // For example, dotted "ui" with file "panel.lua" gives "ui.panel", and an empty dotted
        // gives just "panel".
        names.append(dotted.isEmpty() ? module : dotted + QLatin1Char('.') + module);
    }
    return names;
}

QString ModuleListProxy::get(int i) const
{
    return i >= 0 && i < m_names.size() ? m_names.at(i) : QString();
}

bool ModuleListProxy::lua_has_method(const QByteArray &name) const
{
    return name == "size" || name == "get";
}

QVariantList ModuleListProxy::lua_call(const QByteArray &name, LuaArgs &args)
{
    if (name == "size")
        return {size()};
    if (name == "get") {
        // The index counts from 0, as in get(); an index out of range returns the empty text
        // instead of raising an error.
        const qlonglong i = args.to_int(0);
        return {i >= 0 && i < m_names.size() ? m_names.at(int(i)) : QString()};
    }
    // Any other method name raises a Lua error that names the missing method.
    throw LuaError(QStringLiteral("ModuleList has no method '%1'").arg(QString::fromUtf8(name)));
}
