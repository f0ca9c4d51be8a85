#pragma once

#include <QStringList>

// The "最近打开" list, newest first, kept in the top-level settings key `recent_files`.
namespace recent_files {

constexpr int MAX_RECENT_FILES = 10;

QStringList load();
// Moves or inserts the path at the front and keeps the first ten; answers the new list.
QStringList add(const QString &path);
void clear();

// What opening a recent entry does: `.lua` (compared as written) goes to the editor.
bool opens_in_editor(const QString &path);

} // namespace recent_files
