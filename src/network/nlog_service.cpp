/*
 * Routes each request the HttpService base hands over: a request whose reading failed gets the
 * failure response, the two POST paths decode the body and emit it as log or print text, one GET
 * path answers a fixed Lua stub, other GET or POST targets get 404, and any other method gets 501.
 */
#include "network/nlog_service.h"

#include "network/http_connection.h"
#include "network/http_head.h"
#include "network/network_log.h"

NLogService::NLogService(QObject *parent) : HttpService(MAX_BODY_BYTES, parent) {}

void NLogService::handle(HttpConnection &connection)
{
    const HttpRequestReader &request = connection.request();
    // The reader's error status is logged with the peer before the generic failure reply is sent.
    if (request.state() == HttpRequestReader::State::FAILED) {
        qCWarning(lcNLog).noquote() << QStringLiteral("request from %1 refused with status %2")
                                           .arg(connection.peer())
                                           .arg(request.error_status());
        connection.respond_failure();
        return;
    }
    const QByteArray method = request.method();
    // Paths compare exactly: another case or a query string is another path.
    const QByteArray target = request.target();
    if (method == "POST" && (target == "/nLog" || target == "/print")) {
        // Invalid bytes are replaced, so a malformed body is still delivered.
        const QString text = QString::fromUtf8(request.body());
        // The reply is written before the signal is emitted.
        connection.respond(200, "ok");
        if (target == "/nLog")
            Q_EMIT log_received(text);
        else
            Q_EMIT print_received(text);
        return;
    }
    if (method == "GET" && target == "/VYKDo.lua") {
        connection.respond(200, "-- VYKDo.lua\n", "text/plain; charset=utf-8");
        return;
    }
    // 404 only for the two known methods; a method such as PUT falls through to 501.
    if (method == "GET" || method == "POST") {
        connection.respond(404, http_head::reason(404));
        return;
    }
    connection.respond(501, http_head::reason(501));
}
