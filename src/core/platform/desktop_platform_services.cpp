#include "core/platform/desktop_platform_services.h"

#include "core/platform/command_runner.h"
#include "core/platform/dark_mode_detection.h"
#include "core/platform/page_viewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace platform {

namespace {

constexpr int COMMAND_TIMEOUT_MS = 3000;
// An opener that fails does so at once; one still running later is showing the page (a browser
// started in the foreground), and how that browser ends says nothing about the opening.
constexpr qint64 OPENER_VERDICT_MS = 10000;

const char *const WINDOWS_THEME_KEY =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

} // namespace

bool DesktopPlatformServices::is_macos() const
{
#ifdef Q_OS_MACOS
    return true;
#else
    return false;
#endif
}

bool DesktopPlatformServices::is_windows() const
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool DesktopPlatformServices::is_packaged_app() const
{
    // A shipped macOS build runs from inside its bundle; a development build does not.
    return is_macos() && executable_path().contains(QStringLiteral(".app/Contents/MacOS/"));
}

QString DesktopPlatformServices::executable_path() const
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

std::optional<bool> DesktopPlatformServices::system_dark_mode()
{
    if (is_macos()) {
        return dark_mode_from_defaults(run_command(
            QStringLiteral("defaults"),
            {QStringLiteral("read"), QStringLiteral("-g"), QStringLiteral("AppleInterfaceStyle")},
            COMMAND_TIMEOUT_MS));
    }
    if (is_windows()) {
        const QSettings registry(QString::fromLatin1(WINDOWS_THEME_KEY), QSettings::NativeFormat);
        return dark_mode_from_registry(registry.value(QStringLiteral("AppsUseLightTheme")));
    }
    return std::nullopt;
}

bool DesktopPlatformServices::open_path(const QString &path)
{
    if (is_macos())
        return start_detached(QStringLiteral("open"), {path});
    if (is_windows())
        return start_detached(QStringLiteral("explorer"), {QDir::toNativeSeparators(path)});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopPlatformServices::reveal_in_file_manager(const QString &path)
{
    if (is_macos())
        return start_detached(QStringLiteral("open"), {QStringLiteral("-R"), path});
    if (is_windows())
        return start_detached(QStringLiteral("explorer"),
                              {QStringLiteral("/select,") + QDir::toNativeSeparators(path)});
    // Desktop openers cannot select a file; showing its folder is the closest they offer.
    const QFileInfo info(path);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopPlatformServices::open_url(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopPlatformServices::open_url_reporting(const QUrl &url, QObject *context,
                                                 std::function<void(bool opened)> done)
{
    // Qt starts the desktop's opener detached and cannot tell that it found nothing to open
    // the page with; run it ourselves to hear its answer.
    const QString opener = is_macos() || is_windows()
                               ? QString()
                               : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const bool viewer = is_macos() || is_windows() ||
                        has_page_viewer(QProcessEnvironment::systemEnvironment(),
                                        [](const QString &name) {
                                            return QStandardPaths::findExecutable(name);
                                        });
    if (!viewer) {
        done(false);
        return;
    }
    if (opener.isEmpty()) {
        // Without the desktop's opener Qt finds nothing for a local page either and only says so
        // on the console; the caller tells the user instead.
        const bool desktop_opener_platform = !is_macos() && !is_windows();
        done(desktop_opener_platform && url.isLocalFile() ? false : open_url(url));
        return;
    }
    // Not a child of `context`: closing the window must not kill a browser run in the
    // foreground. The process object goes when the opener ends.
    auto *process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    const QPointer<QObject> guard(context);
    const auto report = [guard, since, done](bool opened) {
        if (guard && since->elapsed() < OPENER_VERDICT_MS)
            done(opened);
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, report](int code, QProcess::ExitStatus status) {
                         report(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart)
                             return;
                         report(false);
                         process->deleteLater();
                     });
    process->start(opener, {url.toString(QUrl::FullyEncoded)});
}

} // namespace platform
