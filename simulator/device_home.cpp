/*
 * Maps device paths to desktop paths below one root folder and refuses those that climb or link
 * out of it. The constructor fixes the root string once, and map, device_path_of and inside all
 * compare against it. map works on text first, resolving "." and ".." itself, then checks links
 * only on the deepest part that already exists, so paths to files not yet created still map.
 */
#include "device_home.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

constexpr qsizetype MAX_PATH_CHARS = 4096;

void set_error(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

DeviceHome::DeviceHome(const QString &root)
{
    // The canonical path is empty while the root does not exist; the cleaned absolute path stands
    // in then.
    const QString canonical = QFileInfo(root).canonicalFilePath();
    m_root = canonical.isEmpty() ? QDir::cleanPath(QDir(root).absolutePath()) : canonical;
}

bool DeviceHome::inside(const QString &canonical) const
{
    // The appended slash keeps a sibling such as "<root>2" from counting as inside "<root>".
    return canonical == m_root || canonical.startsWith(m_root + QLatin1Char('/'));
}

std::optional<QString> DeviceHome::map(const QString &device_path, QString *error) const
{
    if (device_path.isEmpty()) {
        set_error(error, QStringLiteral("empty path"));
        return std::nullopt;
    }
    if (device_path.size() > MAX_PATH_CHARS || device_path.contains(QChar(0))) {
        set_error(error, QStringLiteral("invalid path"));
        return std::nullopt;
    }
    QString full = device_path;
    if (!full.startsWith(QLatin1Char('/')))
        full = QLatin1String(VYK_HOME_PATH) + QLatin1Char('/') + full;

    // Resolve "." and ".." by hand: QDir::cleanPath would silently stop at the top.
    QStringList parts;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (parts.isEmpty()) {
                set_error(error,
                          QStringLiteral("path leaves the device home: %1").arg(device_path));
                return std::nullopt;
            }
            parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    // A path that resolves to no parts, such as "/", maps to the root itself.
    const QString host = parts.isEmpty() ? m_root : m_root + QLatin1Char('/') + parts.join('/');

    // Symbolic links: the deepest part that exists must resolve to a place inside the root.
    QString probe = host;
    while (true) {
        const QFileInfo info(probe);
        // isSymLink also catches a dangling link, which exists() reports as absent; its canonical
        // path is empty, so it is refused.
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            if (canonical.isEmpty() || !inside(canonical)) {
                set_error(error,
                          QStringLiteral("path leads out of the device home: %1").arg(device_path));
                return std::nullopt;
            }
            break;
        }
        if (probe == m_root || probe.size() <= m_root.size())
            break;
        // "<root>/a/b/c" is followed by "<root>/a/b" when c does not exist yet.
        probe = probe.left(probe.lastIndexOf(QLatin1Char('/')));
    }
    // The lexical path is returned, not the canonical one.
    return host;
}

QString DeviceHome::device_path_of(const QString &host_path) const
{
    if (host_path == m_root)
        return QStringLiteral("/");
    if (host_path.startsWith(m_root + QLatin1Char('/')))
        return host_path.mid(m_root.size());
    return host_path;
}

bool DeviceHome::prepare(QString *error) const
{
    const QStringList folders = {QLatin1String(VYK_HOME_PATH) + QStringLiteral("/lua/scripts"),
                                 QStringLiteral("/data/local/tmp")};
    for (const QString &folder : folders) {
        if (!QDir().mkpath(m_root + folder)) {
            set_error(error, QStringLiteral("cannot create %1 in %2").arg(folder, m_root));
            return false;
        }
    }
    return true;
}
