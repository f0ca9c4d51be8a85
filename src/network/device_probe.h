#pragma once

#include <QFuture>
#include <QString>

#include <utility>

// Whether a device agent answers at an address: GET /deviceid with a short time-out, apart from
// the device client (which it neither needs nor changes).
namespace device_probe {

// (true, the device id) or (false, why not: the failure's text or "HTTP <status>"). Blocks.
std::pair<bool, QString> probe(const QString &ip, int port, int timeout_ms);
// The same on the global thread pool; watch the future from the GUI thread.
QFuture<std::pair<bool, QString>> probe_async(const QString &ip, int port, int timeout_ms);

} // namespace device_probe
