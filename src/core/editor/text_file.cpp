#include "core/editor/text_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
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
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st;
    QString refusal;
    if (::fstat(fd, &st) != 0)
        refusal = QString::fromLocal8Bit(std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
        refusal = QStringLiteral("is a folder");
    else if (!S_ISREG(st.st_mode))
        refusal = QStringLiteral("not a regular file");
#ifdef Q_OS_LINUX
    else if (on_pseudo_file_system(fd))
        refusal = QStringLiteral("not a regular file (system pseudo file)");
#endif
    else if (st.st_size > max_bytes)
        refusal =
            QStringLiteral("file too large (%1 bytes, at most %2)").arg(st.st_size).arg(max_bytes);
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
        *error = QStringLiteral("is a folder");
        return false;
    }
    if (!info.isFile()) {
        *error =
            info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("file not found");
        return false;
    }
    if (info.size() > max_bytes) {
        *error =
            QStringLiteral("file too large (%1 bytes, at most %2)").arg(info.size()).arg(max_bytes);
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
        reason = QStringLiteral("no file name");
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
            reason = QStringLiteral("file too large (more than %1 bytes)").arg(max_bytes);
        else
            *bytes = std::move(data);
    }
    if (!reason.isEmpty() && error)
        *error = reason;
    return reason.isEmpty();
}

bool read_text(const QString &path, QString *text, QString *error, qint64 max_bytes)
{
    QByteArray bytes;
    if (!read_bytes(path, max_bytes, &bytes, error))
        return false;
    if (bytes.contains('\0')) {
        if (error)
            *error = QStringLiteral("binary file (contains NUL bytes)");
        return false;
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        if (error)
            *error = QStringLiteral("not valid UTF-8 text");
        return false;
    }
    if (bytes.contains('\r')) {
        decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        decoded.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    *text = std::move(decoded);
    return true;
}

bool write_text(const QString &path, const QString &text, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("no file name"));
    const QFileInfo info(path);
    // Renaming over a FIFO or a device would replace it by a plain file.
    if (info.exists() && !info.isFile())
        return fail(info.isDir() ? QStringLiteral("is a folder")
                                 : QStringLiteral("not a regular file"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return fail(file.errorString());
    if (info.exists())
        file.setPermissions(info.permissions());
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace text_file
