/*
 * Links the editor panel, the script runner and the device log in order to run, stop, check and
 * encrypt scripts. run_script bumps a run counter, records the name the device will know the
 * script by and where that name came from, and hands the text to ScriptRunner. The runner's
 * STARTED report becomes RunStatus::started, and device log lines are passed to RunStatus to spot
 * errors. After run_over, the log panel's run view is closed LATE_ERROR_MS later unless a newer
 * run has begun. Encryption asks the device on a pool thread and writes the file on the GUI
 * thread.
 */
#include "ui/window/script_coordinator.h"

#include "core/app_log.h"
#include "core/config.h"
#include "network/script_runner.h"
#include "network/device_client.h"
#include "network/nlog_server.h"
#include "network/run_watch.h"
#include "ui/modules/dialogs/message_dialogs.h"
#include "ui/modules/lua_editor/lua_editor_widget.h"
#include "ui/modules/panels/left_panel.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/statusbar/main_status_bar.h"
#include "ui/window/run_status.h"
#include "ui/window/script_places.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>

namespace {

// run_script and current_text test the script with isEmpty, while encrypt_script tests the trimmed
// text, so a script of only whitespace is refused only for encryption.
const QString EMPTY_SCRIPT = QStringLiteral("脚本内容为空");
const QString ENCRYPTED_SUFFIX = QStringLiteral(".vyk");
const QString ENCRYPT_FAILED = QStringLiteral("✗ 加密失败: ");
constexpr int READY_SHOWN_MS = 3000;

// Carries the device's answer across threads: data stays empty when the device call failed, and
// error then holds the reason given by the client.
struct Encrypted
{
    std::optional<QByteArray> data;
    QString error;
};

QString choose_with_dialog(QWidget *parent, const QString &proposed)
{
    return QFileDialog::getSaveFileName(parent, QStringLiteral("保存加密脚本"), proposed,
                                        QStringLiteral("Zendrix 加密脚本 (*.vyk);;所有文件 (*.*)"));
}

// The nLog server's two headers for that device, the non-empty ones joined by a space.
QString header_for(const DeviceInfo &device)
{
    NLogServer &server = get_nlog_server();
    QStringList parts;
    // Example: headers "A" and "" give "A", and two empty headers give an empty string.
    for (const QString &header : {server.get_nlog_injection_code(device.ip, device.port),
                                  server.get_print_injection_code(device.ip, device.port)}) {
        if (!header.isEmpty())
            parts << header;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// m_run_watch is built on the runner's client and handed to RunStatus, so both read the same
// watch; the save dialog serves as the path chooser until set_save_path_chooser replaces it.
ScriptCoordinator::ScriptCoordinator(QWidget *window, MainStatusBar *status_bar,
                                     CurrentScript current, ScriptRunner &runner)
    : QObject(window), m_window(window), m_status_bar(status_bar), m_current(std::move(current)),
      m_runner(runner), m_choose_path(choose_with_dialog),
      m_run_watch(new RunWatch(runner.client(), this)),
      m_run_status(new RunStatus(status_bar, m_run_watch, this)), m_places(new ScriptPlaces(this))
{
    // A device that goes away ends the account of its run.
    connect(&runner.client(), &DeviceClient::disconnected, m_run_status, &RunStatus::cancel);
    // Error lines that come a little late still belong to the run; after that, an error no
    // longer brings its view up.
    connect(m_run_status, &RunStatus::run_over, this, [this] {
        // The run number is captured when the run ends. If run 3 ends and run 4 starts a second
        // later, the timer for run 3 finds m_run at 4 and leaves the newer run's view open.
        QTimer::singleShot(RunStatus::LATE_ERROR_MS, this, [this, run = m_run] {
            if (run == m_run && m_log_panel)
                m_log_panel->end_run();
        });
    });
}

void ScriptCoordinator::attach_log_panel(LogPanel *panel)
{
    // A null panel, or the one already attached, returns early, so its signals are never connected
    // twice.
    if (!panel || m_log_panel == panel)
        return;
    m_log_panel = panel;
    connect(panel, &LogPanel::device_line_added, m_run_status,
            [this](int, const QString &message, const QString &level) {
                m_run_status->device_line(message, level);
            });
    connect(panel, &LogPanel::location_activated, this, &ScriptCoordinator::open_error_place);
}

bool ScriptCoordinator::open_error_place(const QString &file, int line)
{
    return m_places->open(file, line);
}

void ScriptCoordinator::attach_left_panel(LeftPanel *panel)
{
    m_left_panel = panel;
    m_places->set_panel(panel);
    attach_log_panel(qobject_cast<LogPanel *>(panel->log_panel()));
    // m_current is replaced so that it reads the panel's current editor on each call; the QPointer
    // becomes null once the panel is destroyed, and the lambda then returns nullopt.
    m_current = [panel = QPointer<LeftPanel>(panel)]() -> std::optional<Script> {
        const LuaEditorWidget *page = panel ? panel->current_editor() : nullptr;
        if (!page)
            return std::nullopt;
        return Script{page->get_text(), page->file_path()};
    };
    connect(panel, &LeftPanel::run_requested, this, &ScriptCoordinator::run_script);
    connect(panel, &LeftPanel::stop_requested, this, &ScriptCoordinator::stop_script);
    connect(panel, &LeftPanel::syntax_check_requested, this, &ScriptCoordinator::syntax_check);
    connect(panel, &LeftPanel::encrypt_requested, this, &ScriptCoordinator::encrypt_script);
}

void ScriptCoordinator::connect_runner()
{
    // The guard stops a second call from duplicating every connection and logging each report
    // twice.
    if (m_runner_connected)
        return;
    m_runner_connected = true;
    // The runner reports from its workers; these land in the GUI thread.
    connect(&m_runner, &ScriptRunner::script_started, this, [this](const QString &name) {
        m_run_status->starting(name);
    });
    connect(&m_runner, &ScriptRunner::script_finished, this, &ScriptCoordinator::on_finished);
    // The one output is a failed stop: the script may still run, worth a warning.
    connect(&m_runner, &ScriptRunner::script_output, this,
            [](const QString &text) { app_log(LogLevel::Warn, text); });
    connect(&m_runner, &ScriptRunner::syntax_check_result, this,
            [](bool passed, const QString &message) {
                if (passed)
                    app_log(LogLevel::Info, QStringLiteral("✓ ") + message);
                else
                    app_log(LogLevel::Error, QStringLiteral("✗ ") + message);
            });
    app_log(LogLevel::Info, QStringLiteral("脚本运行器已初始化"));
}

void ScriptCoordinator::on_finished(const QString &name, bool success, const QString &message)
{
    // STARTED means only that the device accepted the run; the outcome comes later through
    // RunWatch, so the device file recorded by run_script is passed on to match error lines.
    if (success && message == ScriptRunner::STARTED) {
        // Nothing is logged; the status bar follows the run on the device from here.
        m_run_status->started(name, m_device_file);
        return;
    }
    if (!success)
        app_log(LogLevel::Error, QStringLiteral("脚本失败: %1 - %2").arg(name, message));
    else
        app_log(LogLevel::Info, QStringLiteral("脚本完成: %1 - %2").arg(name, message));
    // Any other report, success or failure, ends the run's status at once, with no account from
    // the device side.
    m_run_status->cancel();
    // Shown for a while only: a lasting message would cover the connection label for good.
    m_status_bar->set_status(QStringLiteral("就绪"), READY_SHOWN_MS);
}

QString ScriptCoordinator::log_header() const
{
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    // The header is empty unless the log mode is injection and a connected device is known.
    if (config().log_mode() != QLatin1String("injection") || !client.is_connected() || !device)
        return QString();
    return header_for(*device);
}

void ScriptCoordinator::run_script(const QString &content)
{
    if (content.isEmpty()) {
        app_log(LogLevel::Warn, EMPTY_SCRIPT);
        return;
    }
    const std::optional<Script> page = m_current ? m_current() : std::nullopt;
    // The name is the page's file name only when the page has a path, so scripts/demo.lua gives
    // demo.lua. An unsaved page gives an empty name, which becomes DeviceClient::TEMP_SCRIPT_NAME
    // below.
    const QString name = page && !page->path.isEmpty() ? QFileInfo(page->path).fileName()
                                                        : QString();
    // While a run is still going, the counter, device file and log run stay as they are, and the
    // text goes to the runner without a new run record.
    if (!m_runner.is_running()) {
        ++m_run;
        m_device_file = name.isEmpty() ? DeviceClient::TEMP_SCRIPT_NAME : name;
        m_places->remember(m_device_file, m_left_panel ? m_left_panel->current_editor() : nullptr);
        if (m_log_panel)
            m_log_panel->begin_run();
    }
    // The mode and the device are read now; the header, which may wait for the device, is made
    // on the runner's worker.
    DeviceClient &client = get_device_client();
    const std::optional<DeviceInfo> device = client.device();
    const bool injection = config().log_mode() == QLatin1String("injection") &&
                           client.is_connected() && device;
    ScriptRunner::HeaderMaker header;
    // The device is copied into the lambda by the init capture, so the worker builds the header
    // from the values read now; without injection the header maker stays empty.
    if (injection)
        header = [device = *device] { return header_for(device); };
    m_runner.run_script(content, name, header);
}

std::optional<QString> ScriptCoordinator::current_text()
{
    // Gives nullopt with a warning when no editor page is open or its text is empty; running and
    // checking the current page both go through here.
    const std::optional<Script> page = m_current ? m_current() : std::nullopt;
    if (!page) {
        app_log(LogLevel::Warn, QStringLiteral("没有打开的脚本"));
        return std::nullopt;
    }
    if (page->text.isEmpty()) {
        app_log(LogLevel::Warn, EMPTY_SCRIPT);
        return std::nullopt;
    }
    return page->text;
}

void ScriptCoordinator::run_current_script()
{
    if (const std::optional<QString> text = current_text())
        run_script(*text);
}

void ScriptCoordinator::stop_script()
{
    // The connection is checked on the runner's own client, the one that would carry the stop.
    if (!m_runner.client().is_connected()) {
        app_log(LogLevel::Warn, QStringLiteral("未连接设备"));
        return;
    }
    m_runner.stop_script();
}

void ScriptCoordinator::syntax_check(const QString &content)
{
    m_runner.syntax_check(content);
}

void ScriptCoordinator::syntax_check_current()
{
    if (const std::optional<QString> text = current_text())
        syntax_check(*text);
}

// Only a case-insensitive .lua ending is replaced: demo.LUA gives demo.vyk, demo.txt gives
// demo.txt.vyk, and an empty path proposes nothing.
QString ScriptCoordinator::proposed_encrypted_path(const QString &script_path)
{
    if (script_path.isEmpty())
        return QString();
    const QString lua = QStringLiteral(".lua");
    if (script_path.endsWith(lua, Qt::CaseInsensitive))
        return script_path.left(script_path.size() - lua.size()) + ENCRYPTED_SUFFIX;
    return script_path + ENCRYPTED_SUFFIX;
}

void ScriptCoordinator::set_save_path_chooser(SavePathChooser chooser)
{
    // An empty chooser brings back the dialog, so m_choose_path is never empty and encrypt_script
    // can call it without a check.
    m_choose_path = chooser ? std::move(chooser) : SavePathChooser(choose_with_dialog);
}

void ScriptCoordinator::encrypt_script(const QString &content, const QString &path)
{
    if (content.trimmed().isEmpty()) {
        show_warning(m_window, QStringLiteral("警告"), EMPTY_SCRIPT);
        return;
    }
    DeviceClient &client = get_device_client();
    if (!client.is_connected()) {
        show_warning(m_window, QStringLiteral("警告"), QStringLiteral("请先连接设备"));
        return;
    }
    QString target = m_choose_path(m_window, proposed_encrypted_path(path));
    // An empty answer from the chooser ends the request with nothing written.
    if (target.isEmpty())
        return;
    // The suffix test is case-sensitive, so a chosen name ending in .VYK gets .vyk appended.
    if (!target.endsWith(ENCRYPTED_SUFFIX))
        target += ENCRYPTED_SUFFIX;

    // The device may take up to its time-out to answer; the window stays usable meanwhile and
    // the file is written here, on the GUI thread, when the answer comes.
    auto promise = std::make_shared<QPromise<Encrypted>>();
    // The watcher is parented to this coordinator and deletes itself once finished; target is
    // captured by value for the later write.
    auto *watcher = new QFutureWatcher<Encrypted>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target] {
        watcher->deleteLater();
        // Without a result nothing is saved and encryption_finished is not emitted.
        if (watcher->future().resultCount() == 0)
            return;
        const Encrypted result = watcher->future().result();
        save_encrypted(target, result.data, result.error);
    });
    watcher->setFuture(promise->future());
    // The promise is started before the task is queued, and the task calls finish only after
    // addResult, so the watcher's finished handler always finds the result.
    promise->start();
    // client is captured by reference, so the task relies on it outliving the device's answer.
    QThreadPool::globalInstance()->start([promise, content, &client] {
        Encrypted result;
        result.data = client.encrypt_script(content, &result.error);
        promise->addResult(result);
        promise->finish();
    });
}

void ScriptCoordinator::save_encrypted(const QString &path, const std::optional<QByteArray> &data,
                                       const QString &error)
{
    // Each of the three failures (no data, empty data, a failed write) is logged and emits
    // encryption_finished with false.
    if (!data) {
        app_log(LogLevel::Error, ENCRYPT_FAILED + error);
        Q_EMIT encryption_finished(false, path);
        return;
    }
    if (data->isEmpty()) {
        app_log(LogLevel::Error, ENCRYPT_FAILED + QStringLiteral("设备返回空数据"));
        Q_EMIT encryption_finished(false, path);
        return;
    }
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any earlier file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
        app_log(LogLevel::Error, ENCRYPT_FAILED + file.errorString());
        Q_EMIT encryption_finished(false, path);
        return;
    }
    app_log(LogLevel::Info, QStringLiteral("✓ 加密成功！文件保存到: ") + path);
    Q_EMIT encryption_finished(true, path);
}
