/*
 * Runs device discovery. start_discovery() moves a fresh DiscoveryRun onto its own QThread. Found
 * devices are queued back to the finder's thread, appended under the mutex and emitted again. When
 * the run finishes, a snapshot of the list goes out with discovery_finished. join_worker() waits
 * for the thread and frees the run and thread, both before a new run and in the destructor.
 * discover_devices_sync does the same work once, blocking on a UDP socket.
 */
#include "network/device_finder.h"

#include "network/discovery_run.h"
#include "network/discovery_socket.h"
#include "network/network_log.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QUdpSocket>

DeviceFinder::DeviceFinder(QObject *parent)
    : DeviceFinder(discovery_targets::for_program(), parent)
{
}

DeviceFinder::DeviceFinder(const QList<DiscoveryTarget> &targets, QObject *parent)
    : QObject(parent), m_targets(targets)
{
    // Registering the types lets DeviceInfo cross threads in queued signals.
    register_device_types();
}

DeviceFinder::~DeviceFinder()
{
    // The run is asked to stop before the destructor waits on its thread.
    stop_discovery();
    join_worker();
}

void DeviceFinder::start_discovery()
{
    // exchange() returns the previous flag, so a second call during a run returns at once.
    if (m_running.exchange(true))
        return;
    // The previous run's thread and run object are freed before new ones are made.
    join_worker();
    {
        QMutexLocker lock(&m_mutex);
        // Clearing the list means get_devices() reports only the current run.
        m_devices.clear();
    }

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("DeviceFinder"));
    m_run = new DiscoveryRun(m_targets, RECEIVE_TIMEOUT_MS, MAX_RUN_MS, MAX_DEVICES);
    m_run->moveToThread(m_thread);
    // Delivered queued into the finder's own thread, where the list is kept and the signals
    // leave from.
    connect(m_run, &DiscoveryRun::device_found, this, [this](const DeviceInfo &device) {
        {
            QMutexLocker lock(&m_mutex);
            m_devices.append(device);
        }
        Q_EMIT device_found(device);
    });
    connect(m_run, &DiscoveryRun::finished, this, &DeviceFinder::on_run_finished);
    m_thread->start();
    // The run is started through a queued call, so start() executes on the worker thread.
    QMetaObject::invokeMethod(m_run, &DiscoveryRun::start, Qt::QueuedConnection);
}

void DeviceFinder::on_run_finished()
{
    QList<DeviceInfo> devices;
    {
        QMutexLocker lock(&m_mutex);
        devices = m_devices;
    }
    m_running.store(false);
    Q_EMIT discovery_finished(devices);
}

void DeviceFinder::stop_discovery()
{
    // The flag is cleared at once, so a following start_discovery() is allowed and joins the old
    // thread first.
    m_running.store(false);
    if (m_run)
        QMetaObject::invokeMethod(m_run, &DiscoveryRun::stop, Qt::QueuedConnection);
}

void DeviceFinder::join_worker()
{
    if (!m_thread)
        return;
    m_thread->wait();
    // The run is deleted only here, once its thread has ended, so stop_discovery() can always
    // reach it.
    delete m_run;
    m_run = nullptr;
    delete m_thread;
    m_thread = nullptr;
}

QList<DeviceInfo> DeviceFinder::get_devices() const
{
    QMutexLocker lock(&m_mutex);
    return m_devices;
}


QList<DeviceInfo> discover_devices_sync(double timeout_s,
                                        const std::optional<QList<DiscoveryTarget>> &targets)
{
    // A timeout_s of 3.0 gives 3000 ms. A zero or negative value still gives 1 ms.
    const int quiet_ms = qMax(1, int(timeout_s * 1000));
    QUdpSocket socket;
    discovery_socket::open(socket);
    discovery_socket::send(socket, targets ? *targets : discovery_targets::for_program());

    QList<DeviceInfo> devices;
    const QDeadlineTimer limit(DeviceFinder::MAX_RUN_MS);
    while (devices.size() < DeviceFinder::MAX_DEVICES && !limit.hasExpired()) {
        // The wait is the smaller of the quiet time and what is left of the limit. With 1000 ms
        // left and a 3000 ms quiet time, it waits 1000 ms.
        const int wait_ms = int(qMin<qint64>(quiet_ms, limit.remainingTime()));
        // The loop ends after one quiet period with no datagram.
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(wait_ms))
            break;
        discovery_socket::read_replies(socket, ReplyRule::ANY_TEXT_IS_DEVICE,
                                       [&devices](const DeviceInfo &d) {
                                           // The cap is checked again here because one read can
                                           // deliver several replies.
                                           if (devices.size() < DeviceFinder::MAX_DEVICES)
                                               devices.append(d);
                                       });
    }
    socket.close();
    return devices;
}
