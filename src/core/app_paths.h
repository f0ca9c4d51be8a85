#pragma once

#include <QString>

// Where the program finds its scripts/, data/editor/, assets/ and docs/ folders: beside itself in
// the build tree, in the installation's share folder (../share/qrvcolorpicker from the program)
// when installed.
namespace app_paths {

QString base_dir();
// The data folder of a program in `program_dir`: the folder itself when it holds scripts/ (the
// build tree), else the installation's share folder when that exists, else the folder itself.
QString data_dir_for(const QString &program_dir);
// Loadable modules: `plugins/` beside the program in the build tree, the architecture-specific
// library folder when installed. Not moved by set_base_dir: tests that lend the program another
// data folder still load the modules they built.
QString plugins_dir();
QString plugins_dir_for(const QString &program_dir);
// Tests and tools point the program at another tree; an empty path restores the default.
void set_base_dir(const QString &path);

QString scripts_dir();
QString editor_data_dir();
QString assets_dir();
QString icons_dir();
QString fonts_dir();
// The help page lives here.
QString docs_dir();

// The user's own data folder (~/.local/share/QRVColorPicker on Linux, the platform's data folder
// elsewhere): an installed program folder is not writable, so user scripts live here. Empty when
// the platform names no data folder.
QString user_data_dir();
QString user_scripts_dir();

// The path of an icon file, or an empty text when the file is not there.
QString icon_path(const QString &file_name);

} // namespace app_paths
