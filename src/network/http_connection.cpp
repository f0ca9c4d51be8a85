#include "network/http_connection.h"

#include "network/http_head.h"
#include "network/http_origin.h"
#include "network/network_log.h"

#include <QTcpSocket>
#include <QTimer>

HttpConnection::HttpConnection(QTcpSocket *socket, qsizetype max_body_bytes, Handler handler,
                               QObject *parent)
    : QObject(parent), m_socket(socket), m_deadline(new QTimer(this)), m_request(max_body_bytes),
      m_handler(std::move(handler))
{
    m_socket->setParent(this);
    m_deadline->setSingleShot(true);
    // One deadline for the whole request, so a silent or trickling client cannot keep the
    // service busy.
    m_deadline->start(READ_TIMEOUT_MS);
    connect(m_deadline, &QTimer::timeout, this, &HttpConnection::on_timeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::on_ready_read);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            finish();
    });
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &HttpConnection::on_ready_read);
}

QString HttpConnection::peer() const
{
    return m_socket->peerAddress().toString() + QLatin1Char(':') +
           QString::number(m_socket->peerPort());
}

void HttpConnection::on_ready_read()
{
    if (m_answered) {
        // Whatever follows the first request is not read, so it cannot pile up.
        m_socket->readAll();
        return;
    }
    const auto state = m_request.feed(m_socket->readAll());
    if (state == HttpRequestReader::State::READING)
        return;
    if (state == HttpRequestReader::State::COMPLETE) {
        const QByteArray foreign =
            http_origin::foreign_origin(m_request, m_socket->localAddress(), m_socket->localPort());
        if (!foreign.isEmpty()) {
            qCWarning(lcHttpService).noquote()
                << QStringLiteral("refused a browser's request from %1 (%2)")
                       .arg(peer(), QString::fromLatin1(foreign));
            respond(403, http_head::reason(403));
            return;
        }
    }
    m_handler(*this);
}

void HttpConnection::on_timeout()
{
    drop();
}

void HttpConnection::respond_failure()
{
    const int status = m_request.error_status();
    respond(status, http_head::reason(status));
}

void HttpConnection::respond(int status, const QByteArray &body, const QByteArray &content_type)
{
    if (m_answered)
        return;
    m_answered = true;
    QByteArray response =
        "HTTP/1.0 " + QByteArray::number(status) + ' ' + http_head::reason(status) + "\r\n";
    response += "Content-Type: " + content_type + "\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    // Unread input at close time makes the kernel reset the connection, which can cost the
    // client our answer; drop what has arrived so far first.
    m_socket->readAll();
    m_socket->write(response);
    // The deadline stays armed: a client that never reads cannot hold the connection either.
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        finish();
}

bool HttpConnection::is_idle() const
{
    return !m_answered && !m_finished && m_request.state() == HttpRequestReader::State::READING;
}

void HttpConnection::drop()
{
    m_socket->abort();
    finish();
}

void HttpConnection::finish()
{
    m_finished = true;
    if (m_deadline->isActive() || m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_deadline->stop();
        m_socket->abort();
    }
    deleteLater();
}
