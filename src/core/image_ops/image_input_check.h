#pragma once

#include <QByteArray>
#include <QString>

// Screenshots arrive from files, drops, the clipboard and the device. Before anything is decoded
// the header is read and checked, so a file that claims a huge size, or is empty, truncated or not
// an image at all, is refused without allocating for it.
namespace image_input_check {

constexpr int MAX_SIDE = 32767;
constexpr qint64 MAX_PIXELS = qint64(64) * 1024 * 1024;
constexpr qint64 MAX_FILE_BYTES = qint64(256) * 1024 * 1024;
// Decoder allocation cap in MiB (one 32-bit image of MAX_PIXELS).
constexpr int ALLOCATION_LIMIT_MB = 256;

// Sets the decoders' allocation cap for the process; called once by the picker.
void install_allocation_limit();

// An empty text when the bytes look like a decodable image of a sane size; else the reason, in
// words a user can be shown.
QString check_bytes(const QByteArray &bytes);
// The same for a file, which is read only when its size is within MAX_FILE_BYTES; the bytes read
// are handed back, so they are decoded without a second read.
QString read_file(const QString &path, QByteArray &bytes);

} // namespace image_input_check
