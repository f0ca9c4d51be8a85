#pragma once

#include "core/screen_match/check_verdict.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class DeviceClient;

// Runs one check on the connected device and brings its verdict back: takes a screenshot (the
// screen the desk checks alongside), makes sure no script runs there, spawns a chunk that runs
// the check and reports through the device log, and waits for that report on the log lines it
// is fed. Every step is bounded; `finished` comes exactly once per start.
class DeviceCheckRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int REPORT_TIMEOUT_MS = 15000;

    struct Outcome
    {
        bool ok = false;        // the device reported a verdict
        QString error;          // why not
        screen_match::CheckVerdict verdict;
        QByteArray screenshot;  // the device's screen, taken just before the check ran
    };

    explicit DeviceCheckRun(DeviceClient &client, QObject *parent = nullptr);

    // `header` goes in front of the chunk (the nLog server's headers in the "injection" mode).
    // False when a run is under way already.
    bool start(const QByteArray &body, const QString &header = QString());
    bool is_busy() const { return m_busy; }
    void set_report_timeout_ms(int ms) { m_timeout.setInterval(ms); }

public Q_SLOTS:
    // Any line of the device log (nLog, print or syslog, either log mode).
    void on_log_line(const QString &line);

Q_SIGNALS:
    void finished(const DeviceCheckRun::Outcome &outcome);

private:
    void on_spawned(const QString &error, const QByteArray &screenshot);
    void finish(Outcome outcome);

    DeviceClient &m_client;
    QTimer m_timeout;
    bool m_busy = false;
    bool m_spawned = false;
    QString m_token;
    QByteArray m_screenshot;
    std::optional<screen_match::CheckVerdict> m_early_report;
    quint64 m_serial = 0;
};
