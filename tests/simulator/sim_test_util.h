#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>

class QTcpServer;
class QWebSocket;

namespace sim_test {

// A client of a simulated device's log stream that keeps every text message.
class StreamClient : public QObject
{
    Q_OBJECT

public:
    explicit StreamClient(const QString &address, QObject *parent = nullptr);
    ~StreamClient() override;

    // Waits for the connection; false when none came within `timeout_ms`.
    bool wait_connected(int timeout_ms = 5000);
    bool is_connected() const;
    int disconnects() const { return m_disconnects; }
    QStringList messages;

private:
    QWebSocket *m_socket;
    int m_disconnects = 0;
};

// A small HTTP server on 127.0.0.1 (ephemeral port) that keeps each request's path and body and
// answers with `status`.
class LoopbackListener : public QObject
{
    Q_OBJECT

public:
    explicit LoopbackListener(int status = 200, QObject *parent = nullptr);

    quint16 port() const;
    QList<QPair<QByteArray, QByteArray>> requests; // path, body
    // While true, requests are read but never answered.
    bool silent = false;

private:
    QTcpServer *m_server;
    int m_status;
};

// A raw exchange with an HTTP port: sends `bytes`, collects the reply until the peer closes or
// `timeout_ms` passes.
QByteArray raw_exchange(const QString &address, quint16 port, const QByteArray &bytes,
                        int timeout_ms = 5000);

} // namespace sim_test
