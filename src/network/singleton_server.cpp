#include "network/singleton_server.h"

#include "core/config.h"
#include "network/singleton_client.h"
#include "network/singleton_service.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>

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

    auto *worker = new QThread;
    worker->setObjectName(QStringLiteral("SingletonServer"));
    auto *service = new SingletonService;
    service->moveToThread(worker);
    connect(worker, &QThread::finished, service, &QObject::deleteLater);
    connect(service, &SingletonService::activate_requested, this,
            &SingletonServer::activate_requested, Qt::DirectConnection);
    connect(service, &SingletonService::open_files_requested, this,
            &SingletonServer::open_files_requested, Qt::DirectConnection);
    worker->start();

    bool listening = false;
    QString error;
    QMetaObject::invokeMethod(
        service,
        [service, port = m_port, &listening, &error] {
            listening = service->listen(port);
            error = service->error_text();
        },
        Qt::BlockingQueuedConnection);

    if (!listening) {
        qCWarning(lcSingleton).noquote() << QStringLiteral("Start failed: ") + error;
        worker->quit();
        worker->wait();
        delete worker;
        return false;
    }
    m_worker = worker;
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
    QMetaObject::invokeMethod(
        service, [service] { service->close(); }, Qt::BlockingQueuedConnection);
    m_worker->quit();
    if (!m_worker->wait(STOP_TIMEOUT_MS)) {
        qCWarning(lcSingleton) << "Singleton server thread did not stop within timeout";
        // Let it finish on its own rather than destroy a running thread.
        connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
    } else {
        delete m_worker;
    }
    m_worker = nullptr;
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
