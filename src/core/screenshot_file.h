#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Device screenshots saved as they came: "IMG_" + the local time to the second + ".png".
namespace screenshot_file {

// "IMG_" + year, month, day, hour, minute, second (14 digits) + ".png".
QString file_name(const QDateTime &time);

struct Saved
{
    QString path;  // the file written
    QString error; // empty on success
};

// Writes the bytes unchanged into the folder, made with its parents when missing; a file of the
// same name is replaced in one step, and a failed write leaves nothing half-written behind.
Saved save(const QByteArray &bytes, const QString &folder,
           const QDateTime &time = QDateTime::currentDateTime());

} // namespace screenshot_file
