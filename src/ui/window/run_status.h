#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class MainStatusBar;
class RunWatch;

// The status bar's account of a script run: "运行中: name" while the start is on its way and,
// once the device runs the script, with the seconds it has run; then "脚本完成: name (12.3 秒)",
// or "脚本出错: name:LINE" when the device log named the script in an error line meanwhile (or
// right after). The end also goes to the log.
class RunStatus : public QObject
{
    Q_OBJECT

public:
    // How long the outcome stays in the status bar.
    static constexpr int RESULT_SHOWN_MS = 10000;
    // An error line this soon after the end still belongs to the run (the log may lag).
    static constexpr int LATE_ERROR_MS = 3000;

    RunStatus(MainStatusBar *status_bar, RunWatch *watch, QObject *parent = nullptr);

    // A start was accepted and is on its way.
    void starting(const QString &name);
    // The device started the run: `device_file` is the script's file name on the device, which
    // its error lines name.
    void started(const QString &name, const QString &device_file);
    // The run is over without an outcome to tell (it was stopped, the start failed, the device
    // went away).
    void cancel();
    // A line of the device log, to spot the run's error.
    void device_line(const QString &text, const QString &level);

    bool is_running() const;
    // The status text shown for the run now (empty once nothing is shown).
    QString text() const { return m_text; }

Q_SIGNALS:
    // The run ended, was stopped or failed to start.
    void run_over();

private:
    void tick();
    void on_ended(const QString &name, qint64 elapsed_ms);
    void show(const QString &text, int timeout_ms);
    void report_error(int line);

    MainStatusBar *m_status_bar;
    RunWatch *m_watch;
    QTimer m_ticker;
    QString m_name;
    QString m_device_file;
    // The line of the first error seen for the run, 0 for none.
    int m_error_line = 0;
    bool m_ended = false;
    QElapsedTimer m_since_end;
    QString m_text;
};
