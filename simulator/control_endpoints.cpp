/*
 * Routes the simulator's /_sim/ requests, matched on exact path and method, either to changes of
 * the shared fault setting, the log stream and the action log, or to reads of the recorded actions
 * and the script host's status. Bodies are checked before anything changes: a rejected body gets a
 * 400 agent reply with code -1 and the message, and an accepted change answers code 0 "ok". The
 * four pointers are kept as given and are not deleted here. Anything unmatched, including a known
 * path with the wrong method, gets a plain 404.
 */
#include "control_endpoints.h"

#include "action_log.h"
#include "log_stream_server.h"
#include "script_host.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

// No value when the text is not JSON or its top level is an array or a scalar.
std::optional<QJsonObject> json_object(const QByteArray &body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

SimHttpResponse done()
{
    return SimHttpResponse::agent(0, QStringLiteral("ok"));
}

SimHttpResponse refused(const QString &message)
{
    return SimHttpResponse::agent(-1, message, {}, 400);
}

} // namespace

ControlEndpoints::ControlEndpoints(SimFault *fault, LogStreamServer *stream, ActionLog *actions,
                                   ScriptHost *scripts)
    : m_fault(fault), m_stream(stream), m_actions(actions), m_scripts(scripts)
{
}

SimHttpResponse ControlEndpoints::handle(const HttpRequestReader &request)
{
    const QByteArray path = request.path();
    const bool post = request.method() == "POST";
    const bool get = request.method() == "GET";
    if (path == "/_sim/fault" && post)
        return set_fault(request);
    if (path == "/_sim/log" && post) {
        // Strict decoding makes an invalid byte sequence a refusal instead of text with
        // replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(request.body());
        if (decoder.hasError())
            return refused(QStringLiteral("the body is not UTF-8 text"));
        // The stream may drop the text when its pending queue is full; the reply is "ok" either
        // way.
        m_stream->post_text(text);
        return done();
    }
    if (path == "/_sim/burst" && post)
        return burst(request);
    if (path == "/_sim/ws_drop" && post) {
        // Closes the clients connected now; unlike the fault's websocket setting, later
        // connections are still accepted.
        m_stream->post_drop_all();
        return done();
    }
    if (path == "/_sim/actions" && get)
        return SimHttpResponse::json_value(m_actions->all());
    if (path == "/_sim/state" && get)
        return state();
    // Restores the default fault, admits new log clients again and empties the action log;
    // connected clients and queued bursts stay.
    if (path == "/_sim/reset" && post) {
        *m_fault = SimFault();
        m_stream->set_drop_new(false);
        m_actions->clear();
        return done();
    }
    return SimHttpResponse::text(404, "not found\n");
}

SimHttpResponse ControlEndpoints::set_fault(const HttpRequestReader &request)
{
    const auto object = json_object(request.body());
    if (!object)
        return refused(QStringLiteral("the body is not a JSON object"));
    QString error;
    const auto fault = SimFault::from_json(*object, &error);
    if (!fault)
        return refused(error);
    // An absent or non-string "websocket" reads as empty and leaves the drop-new setting as it
    // was.
    const QString websocket = object->value(QStringLiteral("websocket")).toString();
    if (!websocket.isEmpty() && websocket != QLatin1String("drop") &&
        websocket != QLatin1String("keep"))
        return refused(QStringLiteral("websocket must be drop or keep"));
    *m_fault = *fault;
    if (!websocket.isEmpty())
        m_stream->set_drop_new(websocket == QLatin1String("drop"));
    return done();
}

SimHttpResponse ControlEndpoints::burst(const HttpRequestReader &request)
{
    const auto object = json_object(request.body());
    if (!object)
        return refused(QStringLiteral("the body is not a JSON object"));
    // A missing or non-numeric count reads as -1 and is refused, while a missing rate means as
    // fast as the clients read.
    const double count = object->value(QStringLiteral("count")).toDouble(-1);
    const double rate = object->value(QStringLiteral("rate")).toDouble(0);
    if (count < 0 || count > LogStreamServer::MAX_BURST)
        return refused(QStringLiteral("count must be 0..%1").arg(LogStreamServer::MAX_BURST));
    if (rate < 0 || rate > 10000000)
        return refused(QStringLiteral("rate must be 0..10000000"));
    // qint64 truncates: {"count":2.7} sends 2 messages and replies count 2, before the stream
    // thread has sent any of them.
    m_stream->post_burst(qint64(count), int(rate));
    return SimHttpResponse::agent(0, QStringLiteral("ok"),
                                  {{QStringLiteral("count"), qint64(count)}});
}

SimHttpResponse ControlEndpoints::state() const
{
    const ScriptHost::Status status = m_scripts->status();
    const QJsonObject object{{QStringLiteral("running"), status.running},
                             {QStringLiteral("spawned"), status.spawned},
                             {QStringLiteral("last_chunk"), status.last_chunk},
                             {QStringLiteral("last_error"), status.last_error},
                             {QStringLiteral("fault"), SimFault::mode_name(m_fault->mode)},
                             {QStringLiteral("log_clients"), m_stream->client_count()}};
    return SimHttpResponse::json(object);
}
