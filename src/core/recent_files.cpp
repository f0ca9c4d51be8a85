/*
 * Keeps the recent-files list in the settings without duplicates, newest first, and says which
 * entries open in the editor.
 */
#include "core/recent_files.h"

#include "core/config.h"

namespace {
const QString KEY = QStringLiteral("recent_files");
}

namespace recent_files {

QStringList load()
{
    const QVariant stored = config().settings().value(KEY);
    QStringList list;
    // An INI store gives a single entry back as plain text.
    if (stored.typeId() == QMetaType::QString)
        list = QStringList{stored.toString()};
    else
        list = stored.toStringList();
    // Drops empty entries, such as a stored empty string.
    list.removeAll(QString());
    return list;
}

QStringList add(const QString &path)
{
    QStringList list = load();
    // Exact, case-sensitive match: adding b to [a, b, c] gives [b, a, c]; with ten stored, a new
    // path pushes the oldest out.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > MAX_RECENT_FILES)
        list.removeLast();
    config().settings().setValue(KEY, list);
    return list;
}

void clear()
{
    config().settings().setValue(KEY, QStringList());
}

bool opens_in_editor(const QString &path)
{
    return path.endsWith(QLatin1String(".lua"));
}

} // namespace recent_files
