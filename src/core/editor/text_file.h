#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing the user's text files. Reading refuses, before a byte is read, anything
// that could block or never end (folders, FIFOs, devices, files of the kernel's pseudo file
// systems) and anything larger than the cap; writing goes through a temporary file renamed over
// the original, so a failed save never leaves a truncated script behind.
namespace text_file {

// Larger scripts are not edited here; the cap also bounds what one open can allocate.
constexpr qint64 MAX_TEXT_BYTES = qint64(16) * 1024 * 1024;

// The whole content of a regular file of at most `max_bytes`. False with a reason otherwise.
bool read_bytes(const QString &path, qint64 max_bytes, QByteArray *bytes, QString *error);

// The file as text: strict UTF-8 (a byte-order mark stays as the first character), no NUL
// bytes, CR LF and lone CR turned into LF.
bool read_text(const QString &path, QString *text, QString *error,
               qint64 max_bytes = MAX_TEXT_BYTES);

// Replaces the file with the text in UTF-8, each LF written as the platform's line end. An
// existing file keeps its permissions; a path that exists but is not a regular file is refused.
bool write_text(const QString &path, const QString &text, QString *error);

} // namespace text_file
