/*
 * Runs an HttpService in its own ServiceThread that records every request that parsed and answers
 * from a reply table keyed by "METHOD target". The test fills the table with set_reply and reads
 * copies of the record with requests(). The test thread and the service reach the same Shared
 * state through shared_ptr, and its mutex guards every access.
 */
#include "http_test_peer.h"

#include "network/http_connection.h"
#include "network/http_service.h"
#include "network/service_thread.h"

#include <QHostAddress>
#include <QTcpSocket>

class RecordingService : public HttpService
{
public:
    explicit RecordingService(std::shared_ptr<HttpTestPeer::Shared> shared)
        : HttpService(64 * 1024 * 1024), m_shared(std::move(shared))
    {
    }

protected:
    void handle(HttpConnection &connection) override
    {
        const HttpRequestReader &request = connection.request();
        // A request that failed to parse gets the service's failure answer and is not recorded.
        if (request.state() == HttpRequestReader::State::FAILED) {
            connection.respond_failure();
            return;
        }
        HttpTestPeer::Request recorded;
        recorded.method = request.method();
        recorded.target = request.target();
        recorded.body = request.body();
        for (const QByteArray &name : request.header_names())
            recorded.headers.append({name, request.header(name)});
        // The answer for any method and target that has no canned reply.
        HttpTestPeer::Reply reply{404, "not found"};
        {
            // The lock covers only recording and lookup; the answer is written after the lock is
            // released.
            QMutexLocker lock(&m_shared->mutex);
            m_shared->requests.append(recorded);
            // The key joins method and target with one space, for example "GET /status", just as
            // set_reply builds it.
            reply = m_shared->replies.value(recorded.method + ' ' + recorded.target, reply);
        }
        connection.respond(reply.status, reply.body, "text/plain");
    }

private:
    std::shared_ptr<HttpTestPeer::Shared> m_shared;
};

QByteArray HttpTestPeer::Request::header(const QByteArray &name) const
{
    // Only the requested name is lower-cased, so a match needs the recorded key to be lower case
    // already.
    for (const auto &[key, value] : headers) {
        if (key == name.toLower())
            return value;
    }
    return QByteArray();
}

HttpTestPeer::HttpTestPeer() : m_shared(std::make_shared<Shared>())
{
    auto *service = new RecordingService(m_shared);
    m_thread = std::make_unique<ServiceThread>(service, QStringLiteral("HttpTestPeer"));
    m_thread->run([this, service] {
        // m_port stays 0 if listening fails.
        if (service->listen_on(QHostAddress(QHostAddress::LocalHost), 0))
            m_port = service->port();
    });
}

// Defined here, where ServiceThread is a complete type, because unique_ptr needs that to delete
// it.
HttpTestPeer::~HttpTestPeer() = default;

QString HttpTestPeer::base_url() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void HttpTestPeer::set_reply(const QByteArray &method, const QByteArray &target,
                             const Reply &reply)
{
    QMutexLocker lock(&m_shared->mutex);
    // A second reply for the same key replaces the first.
    m_shared->replies.insert(method + ' ' + target, reply);
}

QList<HttpTestPeer::Request> HttpTestPeer::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    // Returns a copy taken under the lock, so the caller can read it while the service keeps
    // recording.
    return m_shared->requests;
}

void HttpTestPeer::clear()
{
    QMutexLocker lock(&m_shared->mutex);
    // Only the recorded requests are removed; the canned replies stay.
    m_shared->requests.clear();
}
