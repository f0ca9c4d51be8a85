#pragma once

#include <QString>

// The explorer's file operations. Each answers an error text, or "" when it succeeded; none
// replaces or follows anything it was not asked to.
namespace file_operations {

// Why a name typed for a new or renamed entry cannot be used within its folder: a path separator
// (which would reach another folder, or an absolute path), ".", "..", or only blanks. "" when it
// is fine.
QString name_error(const QString &name);

// An empty file at folder/name; an entry of that name already there is an error and is left as
// it was.
QString create_file(const QString &folder, const QString &name);
// The folder folder/name; an existing folder is no error. Never makes more than one level.
QString create_folder(const QString &folder, const QString &name);
// Renames within the entry's own folder; the name of an existing entry is refused.
QString rename_entry(const QString &path, const QString &new_name);
// A folder with everything in it, or a file. A link is removed as a link, never followed.
QString remove_entry(const QString &path);

} // namespace file_operations
