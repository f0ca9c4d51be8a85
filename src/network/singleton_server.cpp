/*
 * Decides at start-up whether this process becomes the single instance. try_acquire probes the
 * shared port with holder_of, which checks the listener's account before sending a ping. A free
 * port is taken by serve, and a port held by our own service makes this start hand over. Any other
 * holder leads to acquire_fallback, which serves on a free port and records it in the user's port
 * file under its lock. stop closes the service, ends its thread and removes the file entry this
 * process wrote.
 */
#include "network/singleton_server.h"

#include "core/config.h"
#include "network/service_thread.h"
#include "network/singleton_client.h"
#include "network/singleton_fallback.h"
#include "network/singleton_service.h"
#include "network/socket_owner.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcSingleton, "qrv.singleton")

namespace {

constexpr int PROBE_TIMEOUT_MS = 1000;
constexpr int REQUEST_TIMEOUT_MS = 2000;
constexpr int STOP_TIMEOUT_MS = 1000;
// Another start of the same user holds the lock only while it probes and starts its service.
constexpr int FALLBACK_LOCK_TIMEOUT_MS = 5000;

} // namespace

SingletonServer::SingletonServer(QObject *parent)
    : QObject(parent), m_user(socket_owner::current_user())
{
    const int stored = config().get_int(QStringLiteral("Singleton"), QStringLiteral("port"), 0);
    // 0 means "the default"; a value no TCP port can have is treated the same way.
    m_port = (stored <= 0 || stored > 65535) ? DEFAULT_PORT : stored;
}

SingletonServer::~SingletonServer()
{
    stop();
}

SingletonServer::Holder SingletonServer::holder_of(int port) const
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    if (!probe.waitForConnected(PROBE_TIMEOUT_MS))
        return Holder::NOBODY;
    // Decided before a byte is sent: another account's program learns nothing from us.
    const bool users = socket_owner::peer_runs_as(probe, m_user);
    probe.abort();
    if (!users)
        return Holder::OTHER_USER;
    const std::optional<SingletonReply> reply =
        singleton_request("GET", "/ping", QByteArray(), port, REQUEST_TIMEOUT_MS, m_user);
    // Any answer other than a 200 with body PONG, including no answer at all, makes the listener
    // FOREIGN.
    return reply && reply->status == 200 && reply->body == "PONG" ? Holder::OURS : Holder::FOREIGN;
}

bool SingletonServer::try_acquire()
{
    // A repeated call while serving returns true and leaves existing_port as it was.
    if (m_running.load())
        return true;
    m_existing_port = 0;

    Holder holder = holder_of(m_port);
    if (holder == Holder::NOBODY) {
        // This user's instance may still serve on its own port, taken while another account held
        // the shared one; it stays the instance.
        if (const std::optional<int> own = SingletonFallback(m_port).read_port()) {
            // A recorded port equal to the shared one is skipped, since that port was just found
            // free.
            if (*own != m_port && holder_of(*own) == Holder::OURS) {
                m_existing_port = *own;
                return false;
            }
        }
        if (serve(m_port))
            return true;
        // Another start took the port first; what it is decides as if it had been there.
        holder = holder_of(m_port);
    }
    switch (holder) {
    case Holder::OURS:
        m_existing_port = m_port;
        return false;
    case Holder::OTHER_USER:
        qCInfo(lcSingleton).noquote()
            << QStringLiteral("Port %1 is held by another user's program").arg(m_port);
        break;
    case Holder::FOREIGN:
        // Taking any listener for ourselves would let an unrelated program keep us from ever
        // starting.
        qCWarning(lcSingleton).noquote()
            << QStringLiteral("Port %1 is held by another program").arg(m_port);
        break;
    case Holder::NOBODY:
        qCWarning(lcSingleton).noquote() << QStringLiteral("Cannot serve port %1").arg(m_port);
        break;
    }
    return acquire_fallback();
}

bool SingletonServer::acquire_fallback()
{
    SingletonFallback fallback(m_port);
    if (!fallback.lock(FALLBACK_LOCK_TIMEOUT_MS)) {
        const QString why = fallback.file_path().isEmpty()
                                ? QStringLiteral("no runtime folder")
                                : QStringLiteral("cannot lock ") + fallback.file_path();
        qCWarning(lcSingleton).noquote()
            << QStringLiteral("Starting without the single-instance service: ") + why;
        // Without the lock the process still goes on starting, only without a service.
        return true;
    }
    if (const std::optional<int> recorded = fallback.read_port()) {
        // Checked again under the lock: a concurrent start may have recorded its port since the
        // look in try_acquire.
        if (*recorded != m_port && holder_of(*recorded) == Holder::OURS) {
            m_existing_port = *recorded;
            return false;
        }
    }
    // Port 0 lets the service pick any free port; m_serving_port then holds the one it got.
    if (!serve(0)) {
        qCWarning(lcSingleton) << "Starting without the single-instance service";
        return true;
    }
    // m_fallback_file makes stop() remove the file only when this process wrote it.
    if (fallback.write_port(m_serving_port)) {
        m_fallback_file = true;
        qCInfo(lcSingleton).noquote()
            << QStringLiteral("Serving this user's starts on port %1").arg(m_serving_port);
    } else {
        qCWarning(lcSingleton).noquote()
            << QStringLiteral("Cannot write %1; later starts will open windows of their own")
                   .arg(fallback.file_path());
    }
    return true;
}

bool SingletonServer::serve(int port)
{
    auto *service = new SingletonService(m_user);
    connect(service, &SingletonService::activate_requested, this,
            &SingletonServer::activate_requested, Qt::DirectConnection);
    connect(service, &SingletonService::open_files_requested, this,
            &SingletonServer::open_files_requested, Qt::DirectConnection);
    auto worker = std::make_unique<ServiceThread>(service, QStringLiteral("SingletonServer"));

    int listening_port = 0;
    QString error;
    // run() blocks until the lambda has run on the worker thread, so the captured locals are
    // filled when it returns.
    worker->run([service, port, &listening_port, &error] {
        if (service->listen(port))
            listening_port = service->port();
        error = service->error_text();
    });

    // A failed listen leaves listening_port at 0; stopping the thread here lets its finished
    // signal delete the service.
    if (listening_port == 0) {
        qCWarning(lcSingleton).noquote() << QStringLiteral("Start failed: ") + error;
        worker->stop(STOP_TIMEOUT_MS);
        return false;
    }
    m_worker = std::move(worker);
    m_service = service;
    m_serving_port = listening_port;
    m_running.store(true);
    return true;
}

void SingletonServer::stop()
{
    m_running.store(false);
    if (!m_worker)
        return;
    SingletonService *service = m_service;
    // The service is closed on its own thread before that thread's event loop is ended.
    m_worker->run([service] { service->close(); });
    if (!m_worker->stop(STOP_TIMEOUT_MS))
        qCWarning(lcSingleton) << "Singleton server thread did not stop within timeout";
    m_worker.reset();
    m_service = nullptr;
    if (m_fallback_file) {
        SingletonFallback fallback(m_port);
        // remove_if under the lock leaves the file alone once a newer instance has written its own
        // port there.
        if (fallback.lock(FALLBACK_LOCK_TIMEOUT_MS))
            fallback.remove_if(m_serving_port);
        m_fallback_file = false;
    }
    m_serving_port = 0;
}

bool activate_existing(int port)
{
    const std::optional<SingletonReply> reply = singleton_request(
        "GET", "/active", QByteArray(), port, REQUEST_TIMEOUT_MS, socket_owner::current_user());
    return reply && reply->status == 200;
}

bool send_files_to_existing(const QStringList &paths, int port)
{
    const QByteArray body = paths.join(QLatin1Char('\n')).toUtf8();
    const std::optional<SingletonReply> reply = singleton_request(
        "POST", "/openFiles", body, port, REQUEST_TIMEOUT_MS, socket_owner::current_user());
    return reply && reply->status == 200;
}
