/*
 * Keeps the per-user port file. The constructor derives its path from the runtime folder and the
 * shared port, and lock() guards it through a sibling lock file. read_port, write_port and
 * remove_if read, atomically replace and conditionally delete the single number the file holds.
 */
#include "network/singleton_fallback.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// A port number and a line feed; anything longer is not our file.
constexpr qint64 MAX_FILE_BYTES = 16;
} // namespace

SingletonFallback::SingletonFallback(int shared_port)
{
    // Qt makes the folder if needed and insists that it is the user's own, mode 0700.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        m_path = runtime + QStringLiteral("/qrvcolorpicker-%1.port").arg(shared_port);
}

SingletonFallback::~SingletonFallback() = default;

bool SingletonFallback::lock(int timeout_ms)
{
    if (m_path.isEmpty())
        return false;
    if (!m_lock)
        m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    return m_lock->tryLock(timeout_ms);
}

std::optional<int> SingletonFallback::read_port() const
{
    QFile file(m_path);
    if (m_path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit exposes an oversized file; "46999\n" is 6 bytes and gives
    // 46999 after trimming.
    const QByteArray text = file.read(MAX_FILE_BYTES + 1);
    if (text.size() > MAX_FILE_BYTES)
        return std::nullopt;
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return std::nullopt;
    return port;
}

bool SingletonFallback::write_port(int port)
{
    if (m_path.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees half a number.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QByteArray::number(port) + '\n');
    return file.commit();
}

void SingletonFallback::remove_if(int port)
{
    if (read_port() == port)
        QFile::remove(m_path);
}
