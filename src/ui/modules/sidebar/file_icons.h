#pragma once

#include <QIcon>
#include <QString>

// The explorer's file-type icons, from the SVG files in assets/icons/file_icons. Each SVG is
// drawn once, at 16 × 16 pixels, and the icon is shared by every node that shows it.
namespace file_icons {

// The icon file for a file name, by its lower-cased extension ("lua.svg", "file.svg", ...).
QString icon_file_for(const QString &file_name);
// Falls back to "file.svg" when the mapped file is missing; no icon when that is missing too.
QIcon icon_for(const QString &file_name);
QIcon folder_icon();

} // namespace file_icons
