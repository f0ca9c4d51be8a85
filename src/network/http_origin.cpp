#include "network/http_origin.h"

#include "network/http_request_reader.h"

#include <QHostAddress>

namespace http_origin {

namespace {

bool is_own_origin(const QByteArray &origin, const QHostAddress &local, quint16 port)
{
    QList<QByteArray> hosts;
    QHostAddress address = local;
    bool is_v4 = false;
    const quint32 v4 = address.toIPv4Address(&is_v4);
    if (is_v4)
        address = QHostAddress(v4);
    const QByteArray text = address.toString().toLatin1();
    hosts.append(address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + text + ']' : text);
    if (address.isLoopback())
        hosts.append("localhost");
    const QByteArray wanted = origin.toLower();
    for (const QByteArray &host : std::as_const(hosts)) {
        const QByteArray own = "http://" + host.toLower();
        if (wanted == own + ':' + QByteArray::number(port))
            return true;
        // Browsers leave the scheme's default port out.
        if (port == 80 && wanted == own)
            return true;
    }
    return false;
}

} // namespace

QByteArray foreign_origin(const HttpRequestReader &request, const QHostAddress &local, quint16 port)
{
    if (request.has_header("origin")) {
        const QByteArray origin = request.header("origin");
        if (!is_own_origin(origin, local, port))
            return "Origin " + origin.left(200);
    }
    // Sent by browsers even where they send no Origin (a GET for an image or a link): "none" is
    // the user's own navigation, "same-origin" a page of the service itself.
    if (request.has_header("sec-fetch-site")) {
        const QByteArray site = request.header("sec-fetch-site").toLower();
        if (site != "same-origin" && site != "none")
            return "Sec-Fetch-Site " + site.left(40);
    }
    return QByteArray();
}

} // namespace http_origin
