#pragma once

#include <QString>

#include <vector>

// One entry of a folder, typed as far as the file system tells it.
struct FolderEntry
{
    QString name;
    bool is_dir = false;  // a folder, or a link to one
    bool is_file = false; // a regular file, or a link to one
    bool is_link = false;
    // False when the name's bytes are not UTF-8: its text then stands in for bytes it cannot
    // hold, and no path built from it reaches the entry.
    bool name_valid = true;
};

namespace folder_listing {

// folder + "/" + name, without doubling the slash of a root folder.
QString join(const QString &folder, const QString &name);

// The entries of a folder, without "." and "..", in the order the file system lists them.
// Names starting with "." are left out unless `hidden` is set. An unreadable folder lists
// nothing. On Unix the folder is read directly: building a QFileInfo per entry cost more than
// the rest of showing a folder of ten thousand files.
std::vector<FolderEntry> list(const QString &folder, bool hidden);

} // namespace folder_listing
