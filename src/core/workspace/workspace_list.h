#pragma once

#include <QString>
#include <QStringList>

// The list of project folders kept between runs in workspaces.json, a JSON object whose
// "workspaces" array holds the paths in project order.
namespace workspace_list {

// "~/Library/Application Support/QRVColorPicker/workspaces.json" on macOS,
// "%APPDATA%/QRVColorPicker/workspaces.json" on Windows, "~/.config/QRVColorPicker/..." elsewhere.
// Worked out on first use and kept.
QString file_path();

struct ReadResult
{
    QStringList paths; // every readable path, in file order
    QString error;     // empty when the whole file was understood
};

// A missing file is an empty list without error. Files above MAX_FILE_BYTES are not read.
ReadResult read(const QString &file);
// Writes the list atomically, creating the folder when needed; answers an error text or "".
QString write(const QString &file, const QStringList &paths);

constexpr qint64 MAX_FILE_BYTES = 8 * 1024 * 1024;

} // namespace workspace_list
