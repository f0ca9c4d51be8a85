#pragma once

#include <QByteArray>
#include <QString>

// Reading and writing the user's text files. Reading refuses, before a byte is read, anything
// that could block or never end (folders, FIFOs, devices, files of the kernel's pseudo file
// systems) and anything larger than the cap; writing goes through a temporary file renamed over
// the original, so a failed save never leaves a truncated script behind. Reasons are Chinese:
// they are shown to the user as they are.
namespace text_file {

// Larger scripts are not edited here; the cap also bounds what one open can allocate.
constexpr qint64 MAX_TEXT_BYTES = qint64(16) * 1024 * 1024;

enum class Encoding
{
    Utf8,
    // Scripts written on Chinese Windows systems are GBK, which GB18030 contains.
    Gb18030,
};

enum class LineEnding
{
    Lf,
    CrLf,
    Cr,
};

// How a file's bytes hold its text: what a save writes back, so an unedited file is saved byte
// for byte as it was. The default is what new files get.
struct TextFormat
{
    Encoding encoding = Encoding::Utf8;
    bool bom = false; // UTF-8 only
    LineEnding line_ending = LineEnding::Lf;

    bool operator==(const TextFormat &other) const = default;
};

// "UTF-8", "UTF-8 BOM" or "GB18030".
QString encoding_name(const TextFormat &format);
// "LF", "CRLF" or "CR".
QString line_ending_name(LineEnding ending);

// The whole content of a regular file of at most `max_bytes`. False with a reason otherwise.
bool read_bytes(const QString &path, qint64 max_bytes, QByteArray *bytes, QString *error);

// The bytes as text: strict UTF-8 (a leading byte-order mark is dropped and noted), else
// GB18030 when the bytes are exactly that; no NUL bytes. The line ending used most is noted, and
// every CR LF and lone CR becomes LF.
bool decode_text(const QByteArray &bytes, QString *text, QString *error,
                 TextFormat *format = nullptr);
// The text (LF line ends) as bytes of the format. False when the encoding cannot hold it.
bool encode_text(const QString &text, const TextFormat &format, QByteArray *bytes,
                 QString *error);

// read_bytes() then decode_text().
bool read_text(const QString &path, QString *text, QString *error,
               qint64 max_bytes = MAX_TEXT_BYTES, TextFormat *format = nullptr);

// Replaces the file with the text in the format. An existing file keeps its permissions; a path
// that exists but is not a regular file is refused.
bool write_text(const QString &path, const QString &text, QString *error,
                const TextFormat &format = TextFormat());

// The length in characters of the longest line (LF line ends), and the 0-based number of the
// first line that long.
qsizetype longest_line(QStringView text, qsizetype *line = nullptr);

} // namespace text_file
