/*
 * Lists a folder's entries with their kind, using raw readdir on Unix and QDirIterator elsewhere.
 * It skips "." and "..", and also dot-names unless hidden is set. On Unix, an unopenable folder
 * gives an empty list, and is_dir and is_file describe what a link points to.
 */
#include "core/workspace/folder_listing.h"

#include <QByteArrayView>
#include <QDirIterator>
#include <QFile>

#if defined(Q_OS_UNIX)
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace folder_listing {

QString join(const QString &folder, const QString &name)
{
    // A trailing slash is not doubled: "a/" and "b" give "a/b".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

#if defined(Q_OS_UNIX)

std::vector<FolderEntry> list(const QString &folder, bool hidden)
{
    std::vector<FolderEntry> entries;
    entries.reserve(64);
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir)
        return entries;
    // full keeps the folder prefix, and each link or unknown entry's name is written after base,
    // reusing one buffer.
    QByteArray full = native.endsWith('/') ? native : native + '/';
    const qsizetype base = full.size();
    while (const dirent *d = ::readdir(dir)) {
        const char *name = d->d_name;
        if (name[0] == '.' && (!hidden || name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        FolderEntry entry;
        // What QFile::decodeName does on Unix, without its intermediate byte array.
        const QByteArrayView bytes(name);
        entry.name = QString::fromUtf8(bytes);
        // Invalid UTF-8 bytes decode lossily, so a false name_valid means the name does not match
        // the bytes on disk.
        entry.name_valid = bytes.isValidUtf8();
        unsigned char type = d->d_type;
        // Some file systems report DT_UNKNOWN, so lstat is used to detect a link; stat follows the
        // link so is_dir and is_file give the target's kind, both false for a dangling link.
        if (type == DT_LNK || type == DT_UNKNOWN) {
            full.truncate(base);
            full += name;
            struct stat st;
            if (type == DT_UNKNOWN && ::lstat(full.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                type = DT_LNK;
            entry.is_link = type == DT_LNK;
            if (::stat(full.constData(), &st) == 0) {
                entry.is_dir = S_ISDIR(st.st_mode);
                entry.is_file = S_ISREG(st.st_mode);
            }
        } else {
            entry.is_dir = type == DT_DIR;
            entry.is_file = type == DT_REG;
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

#else

std::vector<FolderEntry> list(const QString &folder, bool hidden)
{
    std::vector<FolderEntry> entries;
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (hidden)
        filters |= QDir::Hidden;
    QDirIterator it(folder, filters);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // QDir::Hidden depends on file attributes on some systems, so dot-names are dropped here
        // as well, matching the Unix branch.
        if (!hidden && info.fileName().startsWith(QLatin1Char('.')))
            continue;
        entries.push_back({info.fileName(), info.isDir(), info.isFile(), info.isSymLink()});
    }
    return entries;
}

#endif

} // namespace folder_listing
