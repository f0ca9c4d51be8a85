#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class LeftPanel;
class LogPanel;
class MainStatusBar;
class QWidget;
class RunStatus;
class RunWatch;
class ScriptPlaces;
class ScriptRunner;

// The window's script commands: run, stop and syntax check (from the left panel and the
// shortcuts) through the script runner with the log header of the log mode, encryption on the
// device with its save dialog, and the runner's outcomes in the status bar and the log. A run
// the device started is followed to its end (RunStatus); an error line naming a script opens it
// at that line (ScriptPlaces).
class ScriptCoordinator : public QObject
{
    Q_OBJECT

public:
    // The current editor page: its text and its file (empty for an untitled page).
    struct Script
    {
        QString text;
        QString path;
    };
    using CurrentScript = std::function<std::optional<Script>()>;
    // Asks where to save the encrypted script, proposing `proposed`; empty when cancelled.
    using SavePathChooser = std::function<QString(QWidget *parent, const QString &proposed)>;

    ScriptCoordinator(QWidget *window, MainStatusBar *status_bar, CurrentScript current,
                      ScriptRunner &runner);

    // Takes the left panel's run, stop, syntax-check and encrypt requests, and its current page
    // as the current script; and its log panel, when it has one.
    void attach_left_panel(LeftPanel *panel);
    // Error lines of the log end a run's account; a click on a script place in it opens it.
    void attach_log_panel(LogPanel *panel);
    // Routes the runner's signals to the status bar and the log.
    void connect_runner();

    // The left panel's requests.
    void run_script(const QString &content);
    void stop_script();
    void syntax_check(const QString &content);
    void encrypt_script(const QString &content, const QString &path);
    // The shortcuts': the current page's text.
    void run_current_script();
    void syntax_check_current();

    // The log header a run gets now: in the "injection" mode with a device connected, the nLog
    // server's two headers for that device; otherwise empty. It may wait for the device: runs
    // make it on the runner's worker.
    QString log_header() const;
    // Opens the place a device error names, with the line marked.
    bool open_error_place(const QString &file, int line);
    // Where an encrypted script is proposed to go: the script's path ending in ".vyk".
    static QString proposed_encrypted_path(const QString &script_path);

    // Replaces the save dialog (tests); an empty chooser brings it back.
    void set_save_path_chooser(SavePathChooser chooser);
    ScriptRunner &runner() const { return m_runner; }
    RunStatus *run_status() const { return m_run_status; }

Q_SIGNALS:
    // An encryption ended, with the file written or not (for whoever waits on it).
    void encryption_finished(bool saved, const QString &path);

private:
    // The current page's text, after the warnings for no page and an empty one.
    std::optional<QString> current_text();
    void on_finished(const QString &name, bool success, const QString &message);
    void save_encrypted(const QString &path, const std::optional<QByteArray> &data,
                        const QString &error);

    QWidget *m_window;
    MainStatusBar *m_status_bar;
    CurrentScript m_current;
    ScriptRunner &m_runner;
    SavePathChooser m_choose_path;
    bool m_runner_connected = false;
    RunWatch *m_run_watch;
    RunStatus *m_run_status;
    ScriptPlaces *m_places;
    QPointer<LeftPanel> m_left_panel;
    QPointer<LogPanel> m_log_panel;
    // The file name on the device of the run in flight.
    QString m_device_file;
    // Counts runs, so a late step of an old one leaves a newer one alone.
    quint64 m_run = 0;
};
