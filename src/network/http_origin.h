#pragma once

#include <QByteArray>
#include <QtGlobal>

class HttpRequestReader;
class QHostAddress;

// Keeps web pages from driving the local HTTP services. Any page a browser shows may send
// requests to a loopback or LAN port without asking (a form post, a "simple" fetch, an image);
// the browser marks them with an Origin header or with Sec-Fetch-Site. The services' own clients
// (the program, the device agent, curl) send neither, so a request that carries an origin other
// than the service's own is refused.
namespace http_origin {

// Why the request is refused ("Origin http://evil.example"), or empty when it is not. `local`
// and `port` are where the connection came in: the service's own origin is http:// with that
// address (or "localhost" for a loopback one) and port.
QByteArray foreign_origin(const HttpRequestReader &request, const QHostAddress &local,
                          quint16 port);

} // namespace http_origin
