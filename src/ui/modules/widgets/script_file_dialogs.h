#pragma once

#include <QString>

#include <functional>

class QWidget;

// The file choosers of the editor side. Tests answer them through set_chooser(); everything else
// gets the system's dialogs.
namespace script_file_dialogs {

// The filter of the editor's own open and save dialogs.
inline const QString LUA_FILTER = QStringLiteral("Lua 脚本 (*.lua);;所有文件 (*.*)");

enum class Kind
{
    Open,
    Save
};

// Answers a chosen path, or an empty text for a cancelled dialog.
using Chooser = std::function<QString(Kind kind, const QString &title, const QString &filter)>;

QString open_path(QWidget *parent, const QString &title, const QString &filter = LUA_FILTER);
// A name chosen without an extension gets ".lua".
QString save_path(QWidget *parent, const QString &title, const QString &filter = LUA_FILTER);
QString with_lua_suffix(const QString &path);

// Replaces the system's dialogs; an empty chooser brings them back.
void set_chooser(Chooser chooser);

} // namespace script_file_dialogs
