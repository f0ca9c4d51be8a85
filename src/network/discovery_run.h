#pragma once

#include "network/device_info.h"
#include "network/discovery_targets.h"

#include <QObject>

class QTimer;
class QUdpSocket;

// One discovery run inside the finder's worker thread: created there by start(), which sends
// the datagrams; ends after a quiet spell, at the run's limits, or on stop().
class DiscoveryRun : public QObject
{
    Q_OBJECT

public:
    DiscoveryRun(const QList<DiscoveryTarget> &targets, int receive_timeout_ms, int max_run_ms,
                 int max_devices);

    void start();
    void stop();

Q_SIGNALS:
    void device_found(const DeviceInfo &device);
    // Once per run, after the socket is closed; the thread's event loop ends with it.
    void finished();

private:
    void on_ready_read();
    void finish();

    QList<DiscoveryTarget> m_targets;
    int m_receive_timeout_ms;
    int m_max_run_ms;
    int m_max_devices;
    int m_found = 0;
    bool m_done = false;
    QUdpSocket *m_socket = nullptr;
    QTimer *m_quiet = nullptr;
    QTimer *m_limit = nullptr;
};
