/*
 * Checks an address with GET /deviceid through blocking_http. The check runs either on the
 * caller's thread or on the global pool, with the pool's result delivered through a QFuture.
 */
#include "network/device_probe.h"

#include "network/blocking_http.h"

#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace device_probe {

std::pair<bool, QString> probe(const QString &ip, int port, int timeout_ms)
{
    blocking_http::Request request;
    request.url = QUrl(QStringLiteral("http://%1:%2/deviceid").arg(ip).arg(port));
    request.timeout_ms = timeout_ms;
    const blocking_http::Result result = blocking_http::run(request);
    if (!result.answered())
        return {false, result.error};
    if (result.status != 200)
        return {false, QStringLiteral("HTTP %1").arg(result.status)};
    // The trimmed body becomes the device id.
    return {true, QString::fromUtf8(result.body).trimmed()};
}

QFuture<std::pair<bool, QString>> probe_async(const QString &ip, int port, int timeout_ms)
{
    // The worker only fills the promise; whoever watches the future may be gone by then.
    auto promise = std::make_shared<QPromise<std::pair<bool, QString>>>();
    QFuture<std::pair<bool, QString>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, ip, port, timeout_ms] {
        promise->addResult(probe(ip, port, timeout_ms));
        promise->finish();
    });
    return future;
}

} // namespace device_probe
