#pragma once

#include "formats/format_manager.h"

#include <QList>
#include <QString>

class LuaScriptRuntime;

// Finds the format scripts (*.lua directly in scripts/colorpicker/customformats) and makes one
// LuaCustomFormat of each, by file name order. A file that cannot be made is logged and skipped.
namespace lua_format_discovery {

// The shipped scripts beside the program, and the user's own below their data folder.
QString formats_dir();
QString user_formats_dir();

QList<FormatManager::FormatPtr> discover(const QString &folder, LuaScriptRuntime &runtime);
// The shipped folder, then the user's: a user script with a shipped script's file name takes that
// one's place, the others follow in name order. A user script that cannot be read, fails to run
// or returns no table is logged and skipped (a shipped one of the same file name then loads).
QList<FormatManager::FormatPtr> discover(const QString &folder, const QString &user_folder,
                                         LuaScriptRuntime &runtime);
// Both folders, in the working runtime.
QList<FormatManager::FormatPtr> discover();
// Makes the process-wide format manager run discover() on its first use.
void install();

} // namespace lua_format_discovery
