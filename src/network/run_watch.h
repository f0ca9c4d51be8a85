#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

class DeviceClient;

// Follows a script the device has started: asks /is_running once a second, one question at a
// time on a worker, until the device says no script runs, then tells how long the run took. An
// answer that does not come (a slow or silent device) is no answer: the watch asks again.
class RunWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr int POLL_MS = 1000;

    explicit RunWatch(DeviceClient &client, QObject *parent = nullptr);
    ~RunWatch() override;

    // Follows the run called `name` from now; a run followed before is let go.
    void start(const QString &name);
    // Stops following (the device went, the script was stopped).
    void stop();
    bool is_watching() const { return m_timer.isActive(); }
    QString name() const { return m_name; }
    // Since start().
    qint64 elapsed_ms() const;

Q_SIGNALS:
    // The device said no script runs anymore.
    void ended(const QString &name, qint64 elapsed_ms);

private:
    void ask();

    DeviceClient &m_client;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QString m_name;
    // Which run an answer belongs to; answers for an older one are dropped.
    quint64 m_run = 0;
    bool m_asking = false;
    QThreadPool m_worker;
};
