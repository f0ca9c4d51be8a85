/*
 * Offers to move a packaged macOS bundle that runs from outside /Applications into that folder and
 * launches the moved copy. find_app_bundle derives the bundle from the executable path,
 * relocation_candidate decides whether to offer the move, move_bundle does the file-system work
 * and reports a MoveResult, and the text helpers supply the dialog wording.
 * check_and_move_to_applications ties these together. It can run before the program's application
 * object exists; when none exists, it creates a temporary one for its message boxes.
 */
#include "ui/platform/app_relocation.h"

#include "core/platform/platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <filesystem>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace app_relocation {

namespace {

const QString APPLICATIONS_DIR = QStringLiteral("/Applications");

// These three codes count as a permissions problem, for which the caller shows a hint to move the
// bundle by hand instead of the raw error message.
bool is_permission_error(const std::error_code &ec)
{
    return ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted ||
           ec == std::errc::read_only_file_system;
}

// ok stays false, the message comes from the error code, and the permission flag is derived from
// the same code.
MoveResult failed(const std::error_code &ec)
{
    MoveResult r;
    r.permission_denied = is_permission_error(ec);
    r.error = QString::fromStdString(ec.message());
    return r;
}

} // namespace

QString find_app_bundle(const QString &executable_path)
{
    const QFileInfo info(executable_path);
    // canonicalFilePath is empty when the file does not exist; then the absolute path, with its .
    // and .. parts removed, is used unresolved.
    QString resolved = info.canonicalFilePath();
    if (resolved.isEmpty())
        resolved = QDir::cleanPath(info.absoluteFilePath());
    // Walk the text, not the disk: the folders above need not be readable.
    QString dir = QFileInfo(resolved).path();
    // Climbs one folder per step until it reaches the root or a dot. For example,
    // /Volumes/X/My.app/Contents/MacOS/tool starts at MacOS, then Contents, then My.app, which is
    // returned.
    while (!dir.isEmpty() && dir != QStringLiteral("/") && dir != QStringLiteral(".")) {
        if (QFileInfo(dir).fileName().endsWith(QStringLiteral(".app")))
            return dir;
        const QString parent = QFileInfo(dir).path();
        // A path that can no longer be shortened returns itself; stopping there prevents an
        // endless loop.
        if (parent == dir)
            break;
        dir = parent;
    }
    return QString();
}

std::optional<QString> relocation_candidate()
{
    if (!platform::is_macos() || !platform::is_packaged_app())
        return std::nullopt;
    const QString bundle = find_app_bundle(platform::executable_path());
    // A plain text prefix test: any bundle whose path begins with /Applications counts as already
    // placed.
    if (bundle.isEmpty() || bundle.startsWith(APPLICATIONS_DIR))
        return std::nullopt;
    return bundle;
}

MoveResult move_bundle(const QString &bundle_path, const QString &destination_dir)
{
    const fs::path source = fs::path(bundle_path.toStdString());
    // The target keeps the bundle's own folder name; for example, /Volumes/X/My.app moved into
    // /Applications gives /Applications/My.app.
    const fs::path target = fs::path(destination_dir.toStdString()) / fs::path(source.filename());
    std::error_code ec;
    // symlink_status reports a symbolic link at the target as the link itself, so the link is
    // removed rather than followed.
    if (fs::exists(fs::symlink_status(target, ec))) {
        fs::remove_all(target, ec);
        if (ec)
            return failed(ec);
    }
    // Within one file system a rename is enough; across devices it fails with cross_device_link,
    // and the copy below takes over.
    fs::rename(source, target, ec);
    if (ec == std::errc::cross_device_link) {
        ec.clear();
        // copy_symlinks recreates links as links instead of copying what they point to.
        fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) {
            std::error_code ignored;
            // A partial copy is removed so no half bundle is left at the target; the removal's own
            // error is ignored so that the copy error is the one reported.
            fs::remove_all(target, ignored);
            return failed(ec);
        }
        fs::remove_all(source, ec);
        // The copy is complete; a source that cannot be removed (a read-only disk image) stays.
        ec.clear();
    }
    // Reached with the rename's error when the rename failed for any reason other than crossing
    // devices.
    if (ec)
        return failed(ec);
    MoveResult r;
    r.ok = true;
    return r;
}

QString question_text(const QString &app_name)
{
    return QStringLiteral(
               "为了获得最佳体验，建议将 %1 移动到「应用程序」文件夹。\n\n是否现在移动？")
        .arg(app_name);
}

QString moved_text(const QString &app_name)
{
    return QStringLiteral("应用已移动到 /Applications/%1\n即将从新位置启动。").arg(app_name);
}

QString permission_text()
{
    return QStringLiteral("无法移动到「应用程序」文件夹，请手动移动。\n\n"
                          "提示：拖动应用到 Finder 中的「应用程序」文件夹。");
}

QString failure_text(const QString &error)
{
    return QStringLiteral("移动失败: %1\n\n请手动移动到「应用程序」文件夹。").arg(error);
}

} // namespace app_relocation

bool check_and_move_to_applications()
{
    using namespace app_relocation;
    const std::optional<QString> bundle = relocation_candidate();
    if (!bundle)
        return true;
    // The bundle folder's name, for example My.app, is used in the dialog texts and in the launch
    // path.
    const QString app_name = QFileInfo(*bundle).fileName();

    // The real application object does not exist yet; a temporary one carries the boxes.
    static int argc = 1;
    static char name[] = "QRVColorPicker";
    static char *argv[] = {name, nullptr};
    std::unique_ptr<QApplication> temporary;
    // Created only when no application object exists; a temporary one is destroyed when this
    // function returns.
    if (!QCoreApplication::instance())
        temporary = std::make_unique<QApplication>(argc, argv);

    const auto answer = QMessageBox::question(nullptr, QStringLiteral("移动到应用程序文件夹"),
                                              question_text(app_name),
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // Declining, like each failure below, returns true so that start-up continues from the current
    // place.
    if (answer != QMessageBox::Yes)
        return true;

    const MoveResult result = move_bundle(*bundle, APPLICATIONS_DIR);
    if (result.ok) {
        // The moved copy is launched before the notice is shown; returning false then tells the
        // caller to end this process.
        platform::open_path(APPLICATIONS_DIR + QLatin1Char('/') + app_name);
        QMessageBox::information(nullptr, QStringLiteral("移动成功"), moved_text(app_name));
        return false;
    }
    if (result.permission_denied) {
        QMessageBox::warning(nullptr, QStringLiteral("权限不足"), permission_text());
        return true;
    }
    QMessageBox::warning(nullptr, QStringLiteral("移动失败"), failure_text(result.error));
    return true;
}
