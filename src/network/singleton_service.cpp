/*
 * Answers the single-instance routes on a request the base service has read: GET /active, GET
 * /ping, and POST /openFiles with UTF-8 paths one per line. A request that failed to parse gets
 * the connection's failure answer, other methods get 405 and other paths 404.
 */
#include "network/singleton_service.h"

#include "network/http_connection.h"
#include "network/http_head.h"

#include <QHostAddress>
#include <QStringDecoder>

SingletonService::SingletonService(QObject *parent)
    : HttpService(HttpRequestReader::DEFAULT_MAX_BODY_BYTES, parent)
{
}

bool SingletonService::listen(int port)
{
    return listen_on(QHostAddress(QHostAddress::LocalHost), port);
}

void SingletonService::handle(HttpConnection &connection)
{
    const HttpRequestReader &request = connection.request();
    if (request.state() == HttpRequestReader::State::FAILED) {
        connection.respond_failure();
        return;
    }
    const QByteArray method = request.method();
    const QByteArray path = request.path();
    if (method != "GET" && method != "POST") {
        connection.respond(405, http_head::reason(405));
        return;
    }
    if (method == "GET" && path == "/active") {
        connection.respond(200, "OK");
        Q_EMIT activate_requested();
        return;
    }
    if (method == "GET" && path == "/ping") {
        connection.respond(200, "PONG");
        return;
    }
    if (method == "POST" && path == "/openFiles") {
        // Stateless decoding with an error check turns a body that is not valid UTF-8 into a 400
        // instead of passing on replacement characters.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(request.body());
        if (decoder.hasError()) {
            connection.respond(400, http_head::reason(400));
            return;
        }
        QStringList paths;
        // Trimming removes CR from CRLF line ends and drops blank lines; a body with only blank
        // lines still gets 200 but emits nothing.
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                paths.append(trimmed);
        }
        connection.respond(200, "OK");
        if (!paths.isEmpty())
            Q_EMIT open_files_requested(paths);
        return;
    }
    connection.respond(404, http_head::reason(404));
}
