#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// Small file helpers, and the paths a text editor must refuse to open: each is answered at once,
// without reading what could block or never end.
namespace bad_files {

inline bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Lays the cases out in `dir` and returns (row name, path) pairs for a data table.
inline QList<QPair<QString, QString>> make(const QString &dir)
{
    const QDir d(dir);
    QList<QPair<QString, QString>> cases;
    cases.append({QStringLiteral("missing"), d.filePath(QStringLiteral("missing.lua"))});
    write_bytes(d.filePath(QStringLiteral("latin1.lua")), "x = '\xE9t\xE9' -- \xC4\xE3");
    cases.append({QStringLiteral("not utf-8"), d.filePath(QStringLiteral("latin1.lua"))});
    write_bytes(d.filePath(QStringLiteral("shot.png")),
                QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    cases.append({QStringLiteral("binary"), d.filePath(QStringLiteral("shot.png"))});
    {
        QFile huge(d.filePath(QStringLiteral("huge.lua")));
        if (huge.open(QIODevice::WriteOnly))
            huge.resize(qint64(50) * 1024 * 1024); // sparse: costs no disk
    }
    cases.append({QStringLiteral("50 MB"), d.filePath(QStringLiteral("huge.lua"))});
    d.mkpath(QStringLiteral("folder.lua"));
    cases.append({QStringLiteral("folder"), d.filePath(QStringLiteral("folder.lua"))});
#ifdef Q_OS_UNIX
    ::mkfifo(QFile::encodeName(d.filePath(QStringLiteral("fifo.lua"))).constData(), 0600);
    cases.append({QStringLiteral("fifo"), d.filePath(QStringLiteral("fifo.lua"))});
    cases.append({QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero")});
    QFile::link(QStringLiteral("/dev/zero"), d.filePath(QStringLiteral("zero-link.lua")));
    cases.append(
        {QStringLiteral("symlink to /dev/zero"), d.filePath(QStringLiteral("zero-link.lua"))});
#endif
#ifdef Q_OS_LINUX
    cases.append({QStringLiteral("/proc file"), QStringLiteral("/proc/self/status")});
    const QString sys = QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled");
    if (QFileInfo::exists(sys))
        cases.append({QStringLiteral("/sys file"), sys});
#endif
    return cases;
}

} // namespace bad_files
