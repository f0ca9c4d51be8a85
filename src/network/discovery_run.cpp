/*
 * Runs one discovery on the thread whose event loop it lives in. start() creates the socket and
 * two single-shot timers, sends the datagram to every target, then arms a quiet timer and an
 * overall limit timer. Each burst of incoming data restarts the quiet timer and reports devices up
 * to the cap. Whichever comes first of the quiet spell, the time limit, the cap or stop() calls
 * finish(). finish() acts only once: it closes the socket, emits finished and quits the calling
 * thread's event loop.
 */
#include "network/discovery_run.h"

#include "network/discovery_socket.h"
#include "network/network_log.h"

#include <QThread>
#include <QTimer>
#include <QUdpSocket>

DiscoveryRun::DiscoveryRun(const QList<DiscoveryTarget> &targets, int receive_timeout_ms,
                           int max_run_ms, int max_devices)
    : m_targets(targets), m_receive_timeout_ms(receive_timeout_ms), m_max_run_ms(max_run_ms),
      m_max_devices(max_devices)
{
}

void DiscoveryRun::start()
{
    // Parenting to the run ties these objects' lifetime to it; finish() checks each pointer for
    // null, so stop() before start() still only marks the run done.
    m_socket = new QUdpSocket(this);
    m_quiet = new QTimer(this);
    m_limit = new QTimer(this);
    m_quiet->setSingleShot(true);
    // A coarse timer may fire up to 5 % early, cutting the quiet spell short.
    m_quiet->setTimerType(Qt::PreciseTimer);
    m_limit->setSingleShot(true);
    connect(m_quiet, &QTimer::timeout, this, &DiscoveryRun::finish);
    connect(m_limit, &QTimer::timeout, this, [this] {
        qCDebug(lcDiscovery) << "discovery run ended at its time limit";
        finish();
    });
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoveryRun::on_ready_read);
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this] {
        qCDebug(lcDiscovery).noquote() << "discovery receive error:" << m_socket->errorString();
    });

    discovery_socket::open(*m_socket);
    discovery_socket::send(*m_socket, m_targets);
    m_quiet->start(m_receive_timeout_ms);
    m_limit->start(m_max_run_ms);
}

void DiscoveryRun::stop()
{
    finish();
}

void DiscoveryRun::on_ready_read()
{
    if (m_done)
        return;
    // Any readable data restarts the quiet spell, even when every reply in it is ignored.
    m_quiet->start(m_receive_timeout_ms);
    discovery_socket::read_replies(*m_socket, ReplyRule::TEXT_PORT, [this](const DeviceInfo &d) {
        // Devices past the cap in the same burst are dropped rather than reported.
        if (m_found >= m_max_devices)
            return;
        ++m_found;
        Q_EMIT device_found(d);
    });
    if (m_found >= m_max_devices) {
        qCDebug(lcDiscovery) << "discovery run ended at" << m_max_devices << "devices";
        finish();
    }
}

void DiscoveryRun::finish()
{
    if (m_done)
        return;
    m_done = true;
    if (m_quiet)
        m_quiet->stop();
    if (m_limit)
        m_limit->stop();
    if (m_socket)
        m_socket->close();
    Q_EMIT finished();
    // This quits whichever thread calls finish(), so calls are expected to arrive on the run's own
    // thread.
    QThread::currentThread()->quit();
}
