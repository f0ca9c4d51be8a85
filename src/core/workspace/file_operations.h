#pragma once

#include <QString>

// The explorer's file operations. Each answers an error text, or "" when it succeeded; none
// replaces or follows anything it was not asked to.
namespace file_operations {

// An empty file at folder/name; an entry of that name already there is an error and is left as
// it was.
QString create_file(const QString &folder, const QString &name);
// folder/name with any missing folders on the way; an existing folder is no error.
QString create_folder(const QString &folder, const QString &name);
// Renames within the entry's own folder: a name with a path separator, "." or "..", or the name
// of an existing entry is refused.
QString rename_entry(const QString &path, const QString &new_name);
// A folder with everything in it, or a file. A link is removed as a link, never followed.
QString remove_entry(const QString &path);

} // namespace file_operations
