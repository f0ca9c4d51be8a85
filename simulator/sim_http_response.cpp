/*
 * Builds the simulated agent's responses and writes each as HTTP/1.1 with an exact Content-Length.
 */
#include "sim_http_response.h"

#include "network/http_head.h"

#include <QJsonArray>
#include <QJsonDocument>

SimHttpResponse SimHttpResponse::text(int status, const QByteArray &body)
{
    SimHttpResponse r;
    r.status = status;
    r.body = body;
    return r;
}

SimHttpResponse SimHttpResponse::json(const QJsonObject &object, int status)
{
    return json_value(object, status);
}

SimHttpResponse SimHttpResponse::json_value(const QJsonValue &value, int status)
{
    SimHttpResponse r;
    r.status = status;
    r.content_type = QByteArrayLiteral("application/json");
    // Arrays are written as arrays; every other value goes through toObject, both in compact form.
    r.body = value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                             : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    return r;
}

SimHttpResponse SimHttpResponse::agent(int code, const QString &message, const QJsonObject &extra,
                                       int status)
{
    QJsonObject object = extra;
    // code and message are inserted after extra is copied, so they replace any members of the same
    // name in it.
    object.insert(QStringLiteral("code"), code);
    object.insert(QStringLiteral("message"), message);
    return json(object, status);
}

QByteArray SimHttpResponse::serialize(bool keep_alive) const
{
    QByteArray out;
    // Reserving the body size plus 256 bytes usually covers the head too, so the appends rarely
    // reallocate.
    out.reserve(body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(status) + ' ' + http_head::reason(status) + "\r\n";
    out += "Content-Type: " + content_type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    // Extra headers come before Connection, whose line also ends the head with the blank line.
    out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += body;
    return out;
}
