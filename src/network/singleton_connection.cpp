#include "network/singleton_connection.h"

#include "network/http_head.h"

#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>

using http_head::reason;

SingletonConnection::SingletonConnection(QTcpSocket *socket, QObject *parent)
    : QObject(parent), m_socket(socket), m_deadline(new QTimer(this))
{
    m_socket->setParent(this);
    m_deadline->setSingleShot(true);
    // One deadline for the whole request, so a trickling client cannot keep the slot forever.
    m_deadline->start(READ_TIMEOUT_MS);
    connect(m_deadline, &QTimer::timeout, this, &SingletonConnection::on_timeout);
    connect(m_socket, &QTcpSocket::readyRead, this, &SingletonConnection::on_ready_read);
    connect(m_socket, &QTcpSocket::disconnected, this, &SingletonConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            finish();
    });
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &SingletonConnection::on_ready_read);
}

void SingletonConnection::on_ready_read()
{
    if (m_answered) {
        // Whatever follows the first request is not read, so it cannot pile up.
        m_socket->readAll();
        return;
    }
    const auto state = m_request.feed(m_socket->readAll());
    if (state == SingletonRequest::State::FAILED)
        respond(m_request.error_status(), reason(m_request.error_status()));
    else if (state == SingletonRequest::State::COMPLETE)
        handle_request();
}

void SingletonConnection::on_timeout()
{
    m_socket->abort();
    finish();
}

void SingletonConnection::handle_request()
{
    // Browsers add Origin to cross-site requests; our own client never does, so a web page
    // cannot make the program open files.
    if (m_request.has_header("origin")) {
        respond(403, reason(403));
        return;
    }
    const QByteArray method = m_request.method();
    const QByteArray path = m_request.path();
    if (method != "GET" && method != "POST") {
        respond(405, reason(405));
        return;
    }
    if (method == "GET" && path == "/active") {
        respond(200, "OK");
        Q_EMIT activate_requested();
        return;
    }
    if (method == "GET" && path == "/ping") {
        respond(200, "PONG");
        return;
    }
    if (method == "POST" && path == "/openFiles") {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(m_request.body());
        if (decoder.hasError()) {
            respond(400, reason(400));
            return;
        }
        QStringList paths;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                paths.append(trimmed);
        }
        respond(200, "OK");
        if (!paths.isEmpty())
            Q_EMIT open_files_requested(paths);
        return;
    }
    respond(404, reason(404));
}

void SingletonConnection::respond(int status, const QByteArray &text)
{
    m_answered = true;
    QByteArray response = "HTTP/1.0 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    response += "Content-Type: text/plain\r\n";
    response += "Content-Length: " + QByteArray::number(text.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += text;
    // Unread input at close time makes the kernel reset the connection, which can cost the
    // client our answer; drop what has arrived so far first.
    m_socket->readAll();
    m_socket->write(response);
    // The deadline stays armed: a client that never reads cannot hold the connection either.
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        finish();
}

void SingletonConnection::finish()
{
    if (m_deadline->isActive() || m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_deadline->stop();
        m_socket->abort();
    }
    deleteLater();
}
