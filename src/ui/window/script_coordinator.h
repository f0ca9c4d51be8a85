#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class LeftPanel;
class MainStatusBar;
class QWidget;
class ScriptRunner;

// The window's script commands: run, stop and syntax check (from the left panel and the
// shortcuts) through the script runner with the log header of the log mode, encryption on the
// device with its save dialog, and the runner's outcomes in the status bar and the log.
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
    // as the current script.
    void attach_left_panel(LeftPanel *panel);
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
    // server's two headers for that device; otherwise empty.
    QString log_header() const;
    // Where an encrypted script is proposed to go: the script's path ending in ".vyk".
    static QString proposed_encrypted_path(const QString &script_path);

    // Replaces the save dialog (tests); an empty chooser brings it back.
    void set_save_path_chooser(SavePathChooser chooser);
    ScriptRunner &runner() const { return m_runner; }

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
};
