#pragma once

#include "network/device_info.h"
#include "network/discovery_targets.h"

#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <optional>

class DiscoveryRun;
class QThread;

// Finds device agents: one discovery datagram to every target, then the replies for as long as
// they keep coming. Each run has a worker thread of its own, which hands what it finds to the
// finder's thread; the signals leave from there.
class DeviceFinder : public QObject
{
    Q_OBJECT

public:
    static constexpr int RECEIVE_TIMEOUT_MS = 3000;
    // A run ends after this long even when replies keep coming, and takes at most
    // MAX_DEVICES replies, so a chatty peer cannot keep it going or fill memory.
    static constexpr int MAX_RUN_MS = 15000;
    static constexpr int MAX_DEVICES = 512;

    // Without targets the program's list is used (discovery_targets::for_program()).
    explicit DeviceFinder(QObject *parent = nullptr);
    DeviceFinder(const QList<DiscoveryTarget> &targets, QObject *parent = nullptr);
    ~DeviceFinder() override;

    // Does nothing while a run is going.
    void start_discovery();
    // Ends the run at once; discovery_finished still comes.
    void stop_discovery();
    QList<DeviceInfo> get_devices() const;
    bool is_running() const { return m_running.load(); }
    QList<DiscoveryTarget> targets() const { return m_targets; }

Q_SIGNALS:
    void device_found(const DeviceInfo &device);
    void discovery_finished(const QList<DeviceInfo> &devices);
    // Declared for listeners; no run emits it.
    void discovery_error(const QString &message);

private:
    void on_run_finished();
    void join_worker();

    QList<DiscoveryTarget> m_targets;
    std::atomic_bool m_running{false};
    mutable QMutex m_mutex;
    QList<DeviceInfo> m_devices;
    QThread *m_thread = nullptr;
    DiscoveryRun *m_run = nullptr;
};

// The process-wide finder, created on first use.
DeviceFinder &get_device_finder();

// A blocking run on the caller's thread; every reply that is not a JSON object counts as a
// device on the default port. Without targets the program's list is used.
QList<DeviceInfo> discover_devices_sync(
    double timeout_s = 3.0, const std::optional<QList<DiscoveryTarget>> &targets = std::nullopt);
