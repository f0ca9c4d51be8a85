// The node debugger's snapshots: saving what the page shows, and showing a saved one.
#include "ui/modules/node_debugger/node_debugger_module.h"

#include "core/app_log.h"
#include "core/config.h"
#include "core/display_text.h"
#include "network/node_device_link.h"
#include "ui/modules/node_debugger/node_canvas.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace {

// Both the open and the save dialogs use this filter; the second entry lets any file be chosen.
const QString FILTER = QStringLiteral("节点快照 (*.qrvsnap);;所有文件 (*)");
// Passed to display_text with the error when an open fails and the reason goes into the status
// line.
constexpr int SHOWN_ERROR_CHARS = 80;
// How long the refusal stays in the status before the snapshot's own status comes back.
constexpr int NO_ACTIONS_SHOWN_MS = 3000;

// The configured folder is used only while it is set and still a directory; otherwise the home
// folder is used, so a deleted folder never becomes a dialog's start.
QString snapshot_folder()
{
    const QString folder = config().node_snapshot_folder();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

// Stores the chosen file's folder, not the file, so both dialogs start there next time.
void remember_folder(const QString &path)
{
    config().set_node_snapshot_folder(QFileInfo(path).absolutePath());
}

} // namespace

// The timer in refuse_in_snapshot compares the status with this text to tell whether the status
// has been replaced since.
const QString NodeDebuggerModule::SNAPSHOT_NO_ACTIONS = QStringLiteral("快照中不可操作");

// The PNG gets the device identity of the refresh in progress and the current time, so a later
// save records which device sent it and when.
void NodeDebuggerModule::set_shown_screenshot(const QByteArray &png)
{
    m_shown.screenshot_png = png;
    const NodeSnapshot &device = m_refreshing_device;
    m_shown.device_name = device.device_name;
    m_shown.device_ip = device.device_ip;
    m_shown.device_port = device.device_port;
    m_shown.device_id = device.device_id;
    m_shown.taken = QDateTime::currentDateTime();
}

void NodeDebuggerModule::learn_device_name()
{
    // A name is sought only for a shown device that has an address but no name.
    if (!m_shown.device_name.isEmpty() || m_shown.device_ip.isEmpty())
        return;
    const QString key = m_shown.device_ip + QLatin1Char(':') + QString::number(m_shown.device_port);
    // The ip:port key is recorded only when look_up_name reports true, so a request that did not
    // go out is tried again on a later call, while one that did is never repeated.
    if (!m_names_asked.contains(key) && m_link->look_up_name())
        m_names_asked.insert(key);
}

// Empty names are ignored. Each name is cached by ip:port and filled into the shown and refreshing
// devices that match and have none, but never into m_shown while a snapshot is shown, so an opened
// snapshot keeps its device fields as read.
void NodeDebuggerModule::on_device_named(const QString &ip, int port, const QString &name)
{
    if (name.isEmpty())
        return;
    m_device_names.insert(ip + QLatin1Char(':') + QString::number(port), name);
    for (NodeSnapshot *shown : {&m_shown, &m_refreshing_device}) {
        if (shown->device_name.isEmpty() && shown->device_ip == ip && shown->device_port == port &&
            !(shown == &m_shown && showing_snapshot()))
            shown->device_name = name;
    }
}

// Only the path is cleared; what is on screen stays until something else replaces it.
void NodeDebuggerModule::leave_snapshot()
{
    m_snapshot_path.clear();
}

// The opened file's display name and the time the shown snapshot was taken.
QString NodeDebuggerModule::snapshot_status() const
{
    return QStringLiteral(" 快照: %1 (%2)")
        .arg(display_text(node_snapshot::display_name(m_snapshot_path)),
             node_snapshot::display_time(m_shown.taken));
}

void NodeDebuggerModule::refuse_in_snapshot()
{
    set_status(SNAPSHOT_NO_ACTIONS);
    // The snapshot's own status comes back, unless something else was said meanwhile.
    QTimer::singleShot(NO_ACTIONS_SHOWN_MS, this, [this] {
        // The status is restored only if a snapshot is still shown and nothing else has replaced
        // the refusal.
        if (showing_snapshot() && m_status_text == SNAPSHOT_NO_ACTIONS)
            set_status(snapshot_status());
    });
}

void NodeDebuggerModule::update_snapshot_actions()
{
    // Saving is possible with a screenshot or a non-empty tree; a module without the action skips
    // this.
    if (m_save_action)
        m_save_action->setEnabled(m_canvas->has_screenshot() || !m_nodes.is_empty());
}

void NodeDebuggerModule::save_snapshot_as()
{
    // Also guards calls that reach this while the action is disabled.
    if (!m_save_action->isEnabled())
        return;
    const QString proposed =
        QDir(snapshot_folder()).filePath(node_snapshot::proposed_file_name(m_shown));
    // When m_choose_path is set it replaces the dialog; its first argument is true for saving.
    QString path = m_choose_path ? m_choose_path(true, proposed)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("保存快照"),
                                                                proposed, FILTER);
    if (path.isEmpty())
        return;
    // A path without the snapshot suffix gets it appended, so "a" becomes "a" followed by SUFFIX.
    if (!node_snapshot::has_suffix(path))
        path += node_snapshot::SUFFIX;
    remember_folder(path);
    save_snapshot(path);
}

// True means the save was queued, not written; the outcome arrives later in on_snapshot_saved.
bool NodeDebuggerModule::save_snapshot(const QString &path)
{
    if (!m_canvas->has_screenshot() && m_nodes.is_empty())
        return false;
    NodeSnapshot snapshot = m_shown;
    // A snapshot that was never stamped is stamped with the time of saving.
    if (!snapshot.taken.isValid())
        snapshot.taken = QDateTime::currentDateTime();
    // The PNG the device sent is kept as it came; any other screenshot is encoded on the worker.
    const QImage screenshot = m_canvas->has_screenshot() ? m_canvas->screenshot() : QImage();
    // With no screenshot on the canvas, a PNG left over in m_shown is dropped so it is not saved
    // with the tree.
    if (screenshot.isNull())
        snapshot.screenshot_png.clear();
    // The image goes to the worker only when there is no PNG to keep, so it is encoded only in
    // that case.
    m_files->save(path, snapshot, snapshot.screenshot_png.isEmpty() ? screenshot : QImage());
    return true;
}

void NodeDebuggerModule::on_snapshot_saved(const QString &path, const QString &error)
{
    // The log gets the full path; the note shows only the file name.
    if (error.isEmpty()) {
        app_log(LogLevel::Success, QStringLiteral("快照已保存: %1").arg(path));
        note(QStringLiteral("快照已保存: %1").arg(QFileInfo(path).fileName()));
    } else {
        app_log(LogLevel::Error, QStringLiteral("保存快照失败: %1: %2").arg(path, error));
        note(QStringLiteral("保存快照失败: ") + error);
    }
    Q_EMIT snapshot_saved(path, error);
}

void NodeDebuggerModule::open_snapshot_dialog()
{
    const QString path =
        m_choose_path ? m_choose_path(false, snapshot_folder())
                      : QFileDialog::getOpenFileName(this, QStringLiteral("打开快照"),
                                                     snapshot_folder(), FILTER);
    if (path.isEmpty())
        return;
    remember_folder(path);
    open_snapshot(path);
}

void NodeDebuggerModule::open_snapshot(const QString &path)
{
    // The status says the file is opening until on_snapshot_opened replaces it with the result.
    set_status(QStringLiteral(" 正在打开快照..."));
    m_files->open(path);
}

void NodeDebuggerModule::on_snapshot_opened(const NodeSnapshotFiles::Opened &result)
{
    if (!result.error.isEmpty()) {
        // Nothing shown changes; the status and the log say why.
        set_status(QStringLiteral(" 快照打开失败: ") +
                   display_text(result.error, SHOWN_ERROR_CHARS));
        app_log(LogLevel::Error,
                QStringLiteral("打开快照失败: %1: %2").arg(result.path, result.error));
        // The signal carries the error, so listeners learn about failures too.
        Q_EMIT snapshot_opened(result.path, result.error);
        return;
    }
    // A refresh still under way was asked for before this; what it brings is not shown.
    ++m_generation;
    m_snapshot_path = result.path;
    // The shown snapshot, device fields included, comes wholly from the file; nothing from the
    // live device is kept.
    m_shown = result.snapshot;
    show_screenshot(result.screenshot);
    show_tree(result.tree);
    set_status(snapshot_status());
    app_log(LogLevel::Info, QStringLiteral("打开快照: %1").arg(result.path));
    Q_EMIT snapshot_opened(result.path, QString());
}
