#include "core/editor/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace text_file {

namespace {

// The user reads these: the common causes in Chinese, anything else as the system says it.
QString errno_reason(int code)
{
    switch (code) {
    case ENOENT:
        return QStringLiteral("文件不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有读取权限");
    default:
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

QString too_large(qint64 size, qint64 max_bytes)
{
    return QStringLiteral("文件过大 (%1 字节，上限 %2 字节)").arg(size).arg(max_bytes);
}

#ifdef Q_OS_LINUX
// Files of these report a size of 0 or a made-up one, and some never end or block when read.
bool on_pseudo_file_system(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
        return true;
    default:
        return false;
    }
}
#endif

// Opens the path for reading without ever blocking: a FIFO swapped in after a check would
// otherwise hang open(). The descriptor is checked, not the path, so the check cannot race.
bool open_regular(const QString &path, qint64 max_bytes, QFile *file, QString *error)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errno_reason(errno);
        return false;
    }
    struct stat st;
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = errno_reason(errno);
    else if (S_ISDIR(st.st_mode))
        refusal = QStringLiteral("是文件夹，不是文件");
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("不是普通文件");
#ifdef Q_OS_LINUX
    else if (on_pseudo_file_system(fd))
        refusal = QStringLiteral("不是普通文件 (系统伪文件)");
#endif
    else if (st.st_size > max_bytes)
        refusal = too_large(st.st_size, max_bytes);
    if (!refusal.isEmpty()) {
        ::close(fd);
        *error = refusal;
        return false;
    }
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = file->errorString();
        return false;
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("是文件夹，不是文件");
        return false;
    }
    if (!info.isFile()) {
        *error = info.exists() ? QStringLiteral("不是普通文件") : QStringLiteral("文件不存在");
        return false;
    }
    if (info.size() > max_bytes) {
        *error = too_large(info.size(), max_bytes);
        return false;
    }
    file->setFileName(path);
    if (!file->open(QIODevice::ReadOnly)) {
        *error = file->errorString();
        return false;
    }
    return true;
#endif
}

} // namespace

bool read_bytes(const QString &path, qint64 max_bytes, QByteArray *bytes, QString *error)
{
    QString reason;
    QFile file;
    if (path.isEmpty())
        reason = QStringLiteral("没有文件名");
    else if (open_regular(path, max_bytes, &file, &reason)) {
        // Read what the file holds now (a buffer of the cap would cost a large allocation per
        // open); should it have grown since, read on up to one byte past the cap, which tells.
        const qint64 expected = qBound(qint64(0), file.size(), max_bytes);
        QByteArray data = file.read(expected + 1);
        if (data.size() > expected && file.error() == QFileDevice::NoError)
            data += file.read(max_bytes + 1 - data.size());
        if (file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else if (data.size() > max_bytes)
            reason = QStringLiteral("文件过大 (超过 %1 字节)").arg(max_bytes);
        else
            *bytes = std::move(data);
    }
    if (!reason.isEmpty() && error)
        *error = reason;
    return reason.isEmpty();
}

namespace {

const QByteArray UTF8_BOM("\xEF\xBB\xBF");
const char *const GB18030_NAME = "GB18030";

// GB18030 only when the bytes are exactly a GB18030 text: they decode without a fault and the
// text encodes back to the same bytes, so saving an unedited file changes nothing.
bool decode_gb18030(const QByteArray &bytes, QString *text)
{
    QStringDecoder decoder(GB18030_NAME);
    if (!decoder.isValid())
        return false;
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    QStringEncoder encoder(GB18030_NAME);
    const QByteArray again = encoder.encode(decoded);
    if (encoder.hasError() || again != bytes)
        return false;
    *text = std::move(decoded);
    return true;
}

LineEnding most_used_line_ending(const QByteArray &bytes)
{
    qsizetype lf = 0, crlf = 0, cr = 0;
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            ++lf;
        } else if (data[i] == '\r') {
            if (i + 1 < size && data[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        }
    }
    // A tie keeps the plain LF of new files.
    if (crlf > lf && crlf >= cr)
        return LineEnding::CrLf;
    if (cr > lf && cr > crlf)
        return LineEnding::Cr;
    return LineEnding::Lf;
}

} // namespace

QString encoding_name(const TextFormat &format)
{
    if (format.encoding == Encoding::Gb18030)
        return QStringLiteral("GB18030");
    return format.bom ? QStringLiteral("UTF-8 BOM") : QStringLiteral("UTF-8");
}

QString line_ending_name(LineEnding ending)
{
    switch (ending) {
    case LineEnding::CrLf:
        return QStringLiteral("CRLF");
    case LineEnding::Cr:
        return QStringLiteral("CR");
    case LineEnding::Lf:
        break;
    }
    return QStringLiteral("LF");
}

bool decode_text(const QByteArray &bytes, QString *text, QString *error, TextFormat *format)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.contains('\0'))
        return fail(QStringLiteral("二进制文件 (含 NUL 字节)"));
    TextFormat found;
    const bool bom = bytes.startsWith(UTF8_BOM);
    const QByteArrayView body = bom ? QByteArrayView(bytes).sliced(UTF8_BOM.size()) : bytes;
    // The mark was taken off above; one more would be text.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString decoded = utf8.decode(body);
    if (!utf8.hasError()) {
        found.bom = bom;
    } else if (!bom && decode_gb18030(bytes, &decoded)) {
        found.encoding = Encoding::Gb18030;
    } else {
        return fail(QStringLiteral("不是有效的 UTF-8 或 GB18030 文本"));
    }
    if (bytes.contains('\r')) {
        found.line_ending = most_used_line_ending(bytes);
        decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        decoded.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    *text = std::move(decoded);
    if (format)
        *format = found;
    return true;
}

bool encode_text(const QString &text, const TextFormat &format, QByteArray *bytes,
                 QString *error)
{
    QString lines = text;
    if (format.line_ending == LineEnding::CrLf) {
        // Only bare LFs: a CR LF already in the text stays one line end.
        QString out;
        out.reserve(lines.size() + lines.count(QLatin1Char('\n')));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i) == QLatin1Char('\n') && (i == 0 || lines.at(i - 1) != QLatin1Char('\r')))
                out += QLatin1Char('\r');
            out += lines.at(i);
        }
        lines = std::move(out);
    } else if (format.line_ending == LineEnding::Cr) {
        lines.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    }
    if (format.encoding == Encoding::Gb18030) {
        QStringEncoder encoder(GB18030_NAME);
        QByteArray out = encoder.isValid() ? QByteArray(encoder.encode(lines)) : QByteArray();
        if (!encoder.isValid() || encoder.hasError()) {
            if (error)
                *error = QStringLiteral("文本无法用 GB18030 编码保存");
            return false;
        }
        *bytes = std::move(out);
        return true;
    }
    *bytes = format.bom ? UTF8_BOM + lines.toUtf8() : lines.toUtf8();
    return true;
}

bool read_text(const QString &path, QString *text, QString *error, qint64 max_bytes,
               TextFormat *format)
{
    QByteArray bytes;
    if (!read_bytes(path, max_bytes, &bytes, error))
        return false;
    return decode_text(bytes, text, error, format);
}

namespace {

// Why a save could not be made, in the user's terms where they are known.
QString write_failure(const QString &path, const QString &system_text)
{
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    if (!folder.exists())
        return QStringLiteral("文件夹不存在");
    if (!folder.isDir())
        return QStringLiteral("所在路径不是文件夹");
    if (info.exists() && !info.isWritable())
        return QStringLiteral("文件是只读的 (没有写入权限)");
    // The new content is written beside the file first, then renamed over it.
    if (!folder.isWritable())
        return QStringLiteral("没有在此文件夹中写入的权限");
    return QStringLiteral("写入失败 (%1)").arg(system_text);
}

} // namespace

bool write_text(const QString &path, const QString &text, QString *error,
                const TextFormat &format)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("没有文件名"));
    const QFileInfo info(path);
    // Renaming over a FIFO or a device would replace it by a plain file.
    if (info.exists() && !info.isFile())
        return fail(info.isDir() ? QStringLiteral("是文件夹，不是文件")
                                 : QStringLiteral("不是普通文件"));
    QByteArray bytes;
    QString why;
    if (!encode_text(text, format, &bytes, &why))
        return fail(why);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(write_failure(path, file.errorString()));
    if (info.exists())
        file.setPermissions(info.permissions());
    if (file.write(bytes) != bytes.size()) {
        const QString system_text = file.errorString();
        file.cancelWriting();
        return fail(write_failure(path, system_text));
    }
    if (!file.commit())
        return fail(write_failure(path, file.errorString()));
    return true;
}

qsizetype longest_line(QStringView text, qsizetype *line)
{
    qsizetype longest = 0;
    qsizetype longest_at = 0;
    qsizetype number = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        if (end - start > longest) {
            longest = end - start;
            longest_at = number;
        }
        start = end + 1;
        ++number;
    }
    if (line)
        *line = longest_at;
    return longest;
}

} // namespace text_file
