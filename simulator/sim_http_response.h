#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>

#include <functional>

// One answer of the simulated agent, written by SimHttpConnection with a Content-Length.
struct SimHttpResponse
{
    int status = 200;
    QByteArray content_type = QByteArrayLiteral("text/plain; charset=utf-8");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static SimHttpResponse text(int status, const QByteArray &body);
    static SimHttpResponse json(const QJsonObject &object, int status = 200);
    static SimHttpResponse json_value(const QJsonValue &value, int status = 200);
    // The agent's reply shape: {"code": code, "message": message} plus `extra`'s members.
    static SimHttpResponse agent(int code, const QString &message, const QJsonObject &extra = {},
                                 int status = 200);

    // The response head and body as sent.
    QByteArray serialize(bool keep_alive) const;
};

// Hands a response back to the connection that asked, on the connection's thread; may be called
// later (deferred answers) and does nothing once the connection is gone.
using SimResponder = std::function<void(const SimHttpResponse &)>;
