#pragma once

#include <QIcon>
#include <QString>

// Button icons from the program's assets/icons folder. A widget shows an icon only when its
// file is there; otherwise it keeps its text.

// The icon of a file in the icons folder (a relative path such as "file_icons/lua.svg" is
// allowed); a null icon when the file is missing, unreadable or not an image.
QIcon load_icon(const QString &file_name);
bool has_icon(const QString &file_name);
