#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>

#include <memory>

class ServiceThread;
class RecordingService;

// A loopback HTTP server in a thread of its own that records every request and answers from a
// table of canned replies (404 for anything else). For checking what the client sends.
class HttpTestPeer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
    };
    struct Reply
    {
        int status = 200;
        QByteArray body;
    };

    HttpTestPeer();
    ~HttpTestPeer();

    int port() const { return m_port; }
    QString base_url() const;
    void set_reply(const QByteArray &method, const QByteArray &target, const Reply &reply);
    QList<Request> requests() const;
    void clear();

private:
    friend class RecordingService;
    struct Shared
    {
        mutable QMutex mutex;
        QHash<QByteArray, Reply> replies;
        QList<Request> requests;
    };
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<ServiceThread> m_thread;
    int m_port = 0;
};
