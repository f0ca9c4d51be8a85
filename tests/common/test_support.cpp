/*
 * Gives each test program a private home, configuration folder and settings location, plus small
 * file helpers. The first call to isolate in the process makes one temporary root and points HOME,
 * the XDG folders, QStandardPaths test mode and QSettings into it. Later calls only reopen and
 * clear the application configuration, so each test can start from empty settings. temp_root
 * returns that root, or an empty string before isolate has run.
 */
#include "common/test_support.h"

#include "core/app_paths.h"
#include "core/config.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

#include <memory>

namespace {
// Function-local static, so the directory is created lazily by isolate and lives until the program
// ends, when its removal deletes everything written under it.
std::unique_ptr<QTemporaryDir> &temp_dir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

namespace test_support {

void isolate()
{
    if (!temp_dir()) {
        temp_dir() = std::make_unique<QTemporaryDir>();
        const QString root = temp_dir()->path();
        // Only .config is created here; the data and cache folders are named but not made.
        QDir().mkpath(root + QStringLiteral("/home/.config"));
        qputenv("HOME", QFile::encodeName(root + QStringLiteral("/home")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/home/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/home/.local/share")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + QStringLiteral("/home/.cache")));
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           root + QStringLiteral("/settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           root + QStringLiteral("/settings"));
        // Discovery in a test never goes to the list for real networks; tests name their own
        // loopback targets.
        if (!qEnvironmentVariableIsSet("QRV_DISCOVERY_TARGETS"))
            qputenv("QRV_DISCOVERY_TARGETS", "");
        // When a runtime folder is given, the application's base folder is set to it.
        const QString runtime = runtime_dir();
        if (!runtime.isEmpty())
            app_paths::set_base_dir(runtime);
    }
    // Runs on every call, so configuration written by an earlier test in the same program is
    // dropped.
    config().reopen();
    config().clear();
}

QString temp_root()
{
    return temp_dir() ? temp_dir()->path() : QString();
}

QString runtime_dir()
{
    return qEnvironmentVariable("QRV_TEST_RUNTIME_DIR");
}

bool write_file(const QString &path, const QByteArray &data)
{
    // Creates missing parent folders first; the result is true only when every byte was written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray png_bytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace test_support
