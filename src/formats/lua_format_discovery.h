#pragma once

#include "formats/format_manager.h"

#include <QList>
#include <QString>

class LuaScriptRuntime;

// Finds the format scripts (*.lua directly in scripts/colorpicker/customformats) and makes one
// LuaCustomFormat of each, by file name order. A file that cannot be made is logged and skipped.
namespace lua_format_discovery {

QString formats_dir();
QList<FormatManager::FormatPtr> discover(const QString &folder, LuaScriptRuntime &runtime);
// The program's folder in the working runtime.
QList<FormatManager::FormatPtr> discover();
// Makes the process-wide format manager run discover() on its first use.
void install();

} // namespace lua_format_discovery
