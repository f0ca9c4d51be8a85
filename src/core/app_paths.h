#pragma once

#include <QString>

// Where the program finds the folders laid beside it: scripts/, data/editor/ and assets/.
namespace app_paths {

QString base_dir();
// Tests and tools point the program at another tree; an empty path restores the default.
void set_base_dir(const QString &path);

QString scripts_dir();
QString editor_data_dir();
QString assets_dir();
QString icons_dir();
QString fonts_dir();

// The user's own data folder (~/.local/share/QRVColorPicker on Linux, the platform's data folder
// elsewhere): an installed program folder is not writable, so user scripts live here. Empty when
// the platform names no data folder.
QString user_data_dir();
QString user_scripts_dir();

// The path of an icon file, or an empty text when the file is not there.
QString icon_path(const QString &file_name);

} // namespace app_paths
