#include "network/blocking_http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

namespace blocking_http {

namespace {

constexpr int CANCEL_POLL_MS = 50;

QNetworkAccessManager *new_manager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    // Device calls go straight to the device: never through a proxy, never on to wherever a
    // redirect points.
    manager->setProxy(QNetworkProxy::NoProxy);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

QNetworkAccessManager &thread_manager()
{
    // The main thread's manager goes with the application object; a worker's with its thread.
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        static QPointer<QNetworkAccessManager> main_manager;
        if (!main_manager)
            main_manager = new_manager(app);
        return *main_manager;
    }
    static QThreadStorage<QNetworkAccessManager *> managers;
    if (!managers.hasLocalData())
        managers.setLocalData(new_manager(nullptr));
    return *managers.localData();
}

// A quoted form-data parameter cannot end early or break the header line.
QByteArray quoted_parameter(const QByteArray &value)
{
    QByteArray out = value;
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

QHttpMultiPart *make_form(const QList<FormPart> &parts)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const FormPart &part : parts) {
        QHttpPart http_part;
        QByteArray disposition = "form-data; name=" + quoted_parameter(part.name);
        if (!part.file_name.isEmpty()) {
            disposition += "; filename=" + quoted_parameter(part.file_name);
            http_part.setRawHeader("Content-Type", "application/octet-stream");
        }
        http_part.setRawHeader("Content-Disposition", disposition);
        http_part.setBody(part.data);
        form->append(http_part);
    }
    return form;
}

QNetworkReply *send(QNetworkAccessManager &manager, const Request &request)
{
    QNetworkRequest http(request.url);
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                      QNetworkRequest::ManualRedirectPolicy);
    http.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                      QNetworkRequest::AlwaysNetwork);
    for (const auto &[name, value] : request.headers)
        http.setRawHeader(name, value);
    if (!request.form.isEmpty()) {
        QHttpMultiPart *form = make_form(request.form);
        QNetworkReply *reply = manager.post(http, form);
        form->setParent(reply);
        return reply;
    }
    return manager.sendCustomRequest(http, request.method, request.body);
}

// A reply that carries an HTTP status the caller reads, rather than a transport failure.
bool is_status_reply(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return true;
    return (error >= QNetworkReply::ContentAccessDenied &&
            error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError &&
            error <= QNetworkReply::UnknownServerError) ||
           error == QNetworkReply::ProxyAuthenticationRequiredError;
}

bool is_connect_failure(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

} // namespace

Result run(const Request &request)
{
    QNetworkReply *reply = send(thread_manager(), request);
    QByteArray body;
    bool timed_out = false;
    bool too_large = false;
    bool cancelled = false;
    bool sent = false;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer cancel_poll;

    const auto over_limit = [&](qint64 size) {
        if (size <= request.max_reply_bytes)
            return false;
        too_large = true;
        reply->abort();
        return true;
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            over_limit(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (too_large)
            return;
        body += reply->readAll();
        over_limit(body.size());
    });
    QObject::connect(reply, &QNetworkReply::requestSent, &loop, [&] {
        if (sent)
            return;
        sent = true;
        if (request.connect_timeout_ms > 0)
            deadline.start(request.timeout_ms);
    });
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    if (request.cancel) {
        QObject::connect(&cancel_poll, &QTimer::timeout, &loop, [&] {
            if (request.cancel->load()) {
                cancelled = true;
                reply->abort();
            }
        });
        cancel_poll.start(CANCEL_POLL_MS);
    }
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    deadline.start(request.connect_timeout_ms > 0 ? request.connect_timeout_ms
                                                   : request.timeout_ms);
    if (!reply->isFinished() && !(request.cancel && request.cancel->load()))
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!reply->isFinished()) {
        cancelled = true;
        reply->abort();
    }

    Result result;
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!too_large && !timed_out && !cancelled)
        body += reply->readAll();
    const QString error_text = reply->errorString();
    // Done with it; a worker thread may never run the event loop that a later deletion needs.
    delete reply;

    if (cancelled) {
        result.failure = Failure::CANCELLED;
        result.error = QStringLiteral("请求已取消");
    } else if (too_large) {
        result.failure = Failure::TOO_LARGE;
        result.error = QStringLiteral("回复超过 %1 MiB 上限").arg(request.max_reply_bytes >> 20);
    } else if (timed_out) {
        result.failure = Failure::TIMEOUT;
        result.error = QStringLiteral("请求超时");
    } else if (status.isValid() && status.toInt() > 0 && is_status_reply(error)) {
        result.status = status.toInt();
        result.body = body;
    } else {
        result.failure = (!status.isValid() && is_connect_failure(error)) ? Failure::CONNECT
                                                                          : Failure::OTHER;
        result.error = error_text;
    }
    return result;
}

} // namespace blocking_http
