#pragma once

#include <QString>
#include <QStringList>

// Which module a file goes to. The three entry points (command line, hand-off from a second
// start, drag and drop) accept slightly different sets of extensions.
enum class FileKind
{
    Image,
    Lua,
    Snapshot, // a node debugger snapshot (".qrvsnap")
    Unsupported
};

namespace file_routing {

// Command line of a first start: .png .jpg .jpeg .bmp → picker, .lua → editor, .qrvsnap → node
// debugger, anything else ignored.
FileKind for_command_line(const QString &path);
// Paths handed over by a second start: images → picker, snapshots → node debugger, everything
// else → editor.
FileKind for_hand_off(const QString &path);
// Dropped files: .gif is accepted as an image too; snapshots go to the node debugger.
FileKind for_drop(const QString &path);

// Paths from outside (the command line, a second start's arguments, drops) made absolute against
// this process's working folder, with "." and ".." resolved, before they are routed, handed over
// or remembered; absolute paths are only cleaned and an empty text stays empty.
QString absolute_path(const QString &path);
QStringList absolute_paths(const QStringList &paths);

// The lower-cased extension with its dot, or an empty text when there is none.
QString lower_extension(const QString &path);

} // namespace file_routing
