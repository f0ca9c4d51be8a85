#include "network/singleton_server.h"

#include "core/config.h"
#include "network/singleton_client.h"
#include "network/service_thread.h"
#include "network/singleton_service.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcSingleton, "qrv.singleton")

namespace {

constexpr int PROBE_TIMEOUT_MS = 1000;
constexpr int REQUEST_TIMEOUT_MS = 2000;
constexpr int STOP_TIMEOUT_MS = 1000;

bool port_accepts_connections(int port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    const bool accepted = probe.waitForConnected(PROBE_TIMEOUT_MS);
    probe.abort();
    return accepted;
}

} // namespace

SingletonServer::SingletonServer(QObject *parent) : QObject(parent)
{
    const int stored = config().get_int(QStringLiteral("Singleton"), QStringLiteral("port"), 0);
    // 0 means "the default"; a value no TCP port can have is treated the same way.
    m_port = (stored <= 0 || stored > 65535) ? DEFAULT_PORT : stored;
}

SingletonServer::~SingletonServer()
{
    stop();
}

bool SingletonServer::try_acquire()
{
    if (m_running.load())
        return true;

    if (port_accepts_connections(m_port)) {
        const std::optional<SingletonReply> reply =
            singleton_request("GET", "/ping", QByteArray(), m_port, REQUEST_TIMEOUT_MS);
        if (reply && reply->status == 200 && reply->body == "PONG")
            return false;
        // Taking any listener for ourselves would let an unrelated program keep us from ever
        // starting; start without the service instead.
        qCWarning(lcSingleton).noquote()
            << QStringLiteral("Port %1 is held by another program; starting without the "
                              "single-instance service")
                   .arg(m_port);
        return true;
    }

    auto *service = new SingletonService;
    connect(service, &SingletonService::activate_requested, this,
            &SingletonServer::activate_requested, Qt::DirectConnection);
    connect(service, &SingletonService::open_files_requested, this,
            &SingletonServer::open_files_requested, Qt::DirectConnection);
    auto worker = std::make_unique<ServiceThread>(service, QStringLiteral("SingletonServer"));

    bool listening = false;
    QString error;
    worker->run([service, port = m_port, &listening, &error] {
        listening = service->listen(port);
        error = service->error_text();
    });

    if (!listening) {
        qCWarning(lcSingleton).noquote() << QStringLiteral("Start failed: ") + error;
        worker->stop(STOP_TIMEOUT_MS);
        return false;
    }
    m_worker = std::move(worker);
    m_service = service;
    m_running.store(true);
    return true;
}

void SingletonServer::stop()
{
    m_running.store(false);
    if (!m_worker)
        return;
    SingletonService *service = m_service;
    m_worker->run([service] { service->close(); });
    if (!m_worker->stop(STOP_TIMEOUT_MS))
        qCWarning(lcSingleton) << "Singleton server thread did not stop within timeout";
    m_worker.reset();
    m_service = nullptr;
}

bool activate_existing(int port)
{
    const std::optional<SingletonReply> reply =
        singleton_request("GET", "/active", QByteArray(), port, REQUEST_TIMEOUT_MS);
    return reply && reply->status == 200;
}

bool send_files_to_existing(const QStringList &paths, int port)
{
    const QByteArray body = paths.join(QLatin1Char('\n')).toUtf8();
    const std::optional<SingletonReply> reply =
        singleton_request("POST", "/openFiles", body, port, REQUEST_TIMEOUT_MS);
    return reply && reply->status == 200;
}
