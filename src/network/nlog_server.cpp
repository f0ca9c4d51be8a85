/*
 * Runs the nLog HTTP intake on a ServiceThread and builds the Lua headers that point a device's
 * output at it. start creates the NLogService, forwards its two signals, and on the worker tries
 * each port of the range until one binds; only after a bind does it keep the worker, the service
 * and the port. The atomic port is also the running flag that both header methods check, and stop
 * closes the service on the worker before ending the thread. The desktop's address is found per
 * device by a probing TCP connection and cached under the mutex for local_ip.
 */
#include "network/nlog_server.h"

#include "network/network_log.h"
#include "network/nlog_headers.h"
#include "network/nlog_service.h"
#include "network/service_thread.h"

#include <QHostAddress>
#include <QTcpSocket>

NLogServer::NLogServer(QObject *parent) : NLogServer(FIRST_PORT, parent) {}

NLogServer::NLogServer(int first_port, QObject *parent)
    : QObject(parent), m_first_port(first_port)
{
}

NLogServer::~NLogServer()
{
    // Ends the worker thread while the members it uses still exist; does nothing when the server
    // never started.
    stop();
}

bool NLogServer::start()
{
    // A second start changes nothing and reports success with the port already in use.
    if (m_worker)
        return true;
    auto *service = new NLogService;
    // Queued into the server's own thread.
    connect(service, &NLogService::log_received, this, &NLogServer::log_received);
    connect(service, &NLogService::print_received, this, &NLogServer::print_received);
    auto worker = std::make_unique<ServiceThread>(service, QStringLiteral("NLogServer"));

    int bound = 0;
    worker->run([this, service, &bound] {
        // The range is cut at 65535, so a first_port of 65500 tries only 65500..65535, 36 ports
        // instead of 101.
        for (int port = m_first_port; port < m_first_port + PORT_COUNT && port <= 65535; ++port) {
            if (service->listen_on(QHostAddress(QHostAddress::AnyIPv4), port)) {
                bound = port;
                return;
            }
        }
    });
    // bound keeps its 0 when no port of the range could be bound.
    if (bound == 0) {
        qCWarning(lcNLog) << "nLog server found no free port from" << m_first_port;
        // The failed worker is stopped and m_worker stays empty, so a later start tries the whole
        // range again.
        worker->stop(STOP_TIMEOUT_MS);
        return false;
    }
    m_worker = std::move(worker);
    m_service = service;
    // The port is stored last; until then is_running and both header methods treat the server as
    // stopped.
    m_port.store(bound);
    qCInfo(lcNLog) << "nLog server started on port" << bound;
    return true;
}

void NLogServer::stop()
{
    if (!m_worker)
        return;
    NLogService *service = m_service;
    // close runs on the worker so that the service is closed on the thread it listens on before
    // that thread is stopped.
    m_worker->run([service] { service->close(); });
    if (!m_worker->stop(STOP_TIMEOUT_MS))
        qCWarning(lcNLog) << "nLog server thread did not stop within timeout";
    m_worker.reset();
    m_service = nullptr;
    // Port 0 makes is_running false again, so headers are no longer produced.
    m_port.store(0);
    qCInfo(lcNLog) << "nLog server stopped";
}

QString NLogServer::local_ip() const
{
    QMutexLocker lock(&m_mutex);
    return m_local_ip;
}

QString NLogServer::get_local_ip_for_device(const QString &ip, int port)
{
    QTcpSocket probe;
    probe.connectToHost(ip, quint16(port));
    if (!probe.waitForConnected(PROBE_TIMEOUT_MS)) {
        qCWarning(lcNLog).noquote() << QStringLiteral("no route to device %1:%2: %3")
                                           .arg(ip)
                                           .arg(port)
                                           .arg(probe.errorString());
        probe.abort();
        return QString();
    }
    QHostAddress local = probe.localAddress();
    probe.abort();
    bool is_ipv4 = false;
    const quint32 ipv4 = local.toIPv4Address(&is_ipv4);
    if (is_ipv4)
        local = QHostAddress(ipv4);
    const QString address = local.toString();
    // Only a successful probe updates the cache; a failed one leaves the last address found.
    QMutexLocker lock(&m_mutex);
    m_local_ip = address;
    return address;
}

QString NLogServer::get_nlog_injection_code(const QString &ip, int port)
{
    if (!is_running())
        return QString();
    // ip:port is the device's own endpoint; the header pairs the desktop address seen from it with
    // this server's port.
    const QString desktop = get_local_ip_for_device(ip, port);
    return desktop.isEmpty() ? QString() : nlog_headers::nlog_header(desktop, this->port());
}

QString NLogServer::get_print_injection_code(const QString &ip, int port)
{
    if (!is_running())
        return QString();
    const QString desktop = get_local_ip_for_device(ip, port);
    return desktop.isEmpty() ? QString() : nlog_headers::print_header(desktop, this->port());
}
