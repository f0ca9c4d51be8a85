/*
 * Serves one TCP connection: bytes go into an HttpRequestReader, and a complete request passes an
 * origin check and, outside /_sim/, the current fault before it reaches the handler. The handler's
 * responder writes the answer on a later turn of the event loop. m_busy stops reading while a
 * request is being answered, m_closing marks a connection on its way out, and m_generation ties
 * each responder to its own request. One single-shot timer bounds both reading a request and
 * idling between requests, and every ending path goes through finish(), which schedules deletion.
 */
#include "sim_http_connection.h"

#include "network/http_head.h"
#include "network/http_origin.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

// What the connection keeps unread while a request is being answered; the rest waits in the
// kernel, so a flooding client is slowed instead of held in memory.
constexpr qint64 SOCKET_READ_BUFFER = 1024 * 1024;

QByteArray garbage_bytes()
{
    // The literal begins with a NUL byte, so its length of 20 must be given explicitly; the loop
    // then fills it out to 256 bytes.
    QByteArray bytes("\x00\xff\xfe"
                     "GARBAGE-NOT-HTTP ",
                     20);
    for (int i = 0; i < 236; ++i)
        bytes.append(char((i * 37 + 11) & 0xff));
    return bytes;
}

} // namespace

SimHttpConnection::SimHttpConnection(QTcpSocket *socket, Handler handler, FaultSource faults,
                                     int read_timeout_ms, QObject *parent)
    : QObject(parent), m_socket(socket), m_deadline(new QTimer(this)),
      m_handler(std::move(handler)), m_faults(std::move(faults)), m_read_timeout_ms(read_timeout_ms)
{
    m_socket->setParent(this);
    m_socket->setReadBufferSize(SOCKET_READ_BUFFER);
    m_deadline->setSingleShot(true);
    m_deadline->start(m_read_timeout_ms);
    connect(m_deadline, &QTimer::timeout, this, [this] {
        m_socket->abort();
        finish();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &SimHttpConnection::on_ready_read);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimHttpConnection::finish);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            finish();
    });
    // Bytes that arrived before readyRead was connected raise no signal of their own, so they are
    // read on the next loop turn, after construction has finished.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &SimHttpConnection::on_ready_read);
}

void SimHttpConnection::on_ready_read()
{
    // While busy or closing, incoming bytes stay in the socket's capped buffer; answer() reads
    // them later.
    if (m_busy || m_closing)
        return;
    const auto state = m_request.feed(m_socket->readAll());
    if (state == HttpRequestReader::State::READING && m_request.head_done() && !m_sent_continue &&
        m_request.header("expect").toLower() == "100-continue") {
        m_sent_continue = true;
        m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    process();
}

void SimHttpConnection::process()
{
    const auto state = m_request.state();
    if (state == HttpRequestReader::State::FAILED)
        fail_request(m_request.error_status());
    else if (state == HttpRequestReader::State::COMPLETE)
        dispatch();
}

void SimHttpConnection::dispatch()
{
    m_busy = true;
    // Time spent in the handler or in a fault is not charged to the read deadline; answer()
    // restarts it for the next request.
    m_deadline->stop();
    const QByteArray foreign =
        http_origin::foreign_origin(m_request, m_socket->localAddress(), m_socket->localPort());
    if (!foreign.isEmpty()) {
        std::fprintf(stderr, "qrv-agent-sim: refused a browser's request for %s (%s)\n",
                     m_request.path().left(200).constData(), foreign.constData());
        std::fflush(stderr);
        answer(SimHttpResponse::text(403, "Forbidden: requests from web pages are refused\n"));
        return;
    }
    if (!m_request.path().startsWith("/_sim/")) {
        const SimFault fault = m_faults ? m_faults() : SimFault();
        if (fault.mode != SimFault::Mode::NONE) {
            apply_fault(fault);
            return;
        }
    }
    run_handler();
}

void SimHttpConnection::run_handler()
{
    // Each handler call gets a fresh number, and a responder only writes while m_busy is set and
    // the number still matches. For example, request 1 runs as generation 1 and is answered; while
    // request 2 runs as generation 2, a late second call of request 1's responder is dropped.
    const quint64 generation = ++m_generation;
    QPointer<SimHttpConnection> self(this);
    m_handler(m_request, [self, generation](const SimHttpResponse &response) {
        // Answers are called on this thread; writing them on the next turn of the loop keeps
        // a pipelined run of requests from nesting calls.
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, response] {
                if (self && self->m_busy && self->m_generation == generation)
                    self->answer(response);
            },
            Qt::QueuedConnection);
    });
}

void SimHttpConnection::apply_fault(const SimFault &fault)
{
    switch (fault.mode) {
    case SimFault::Mode::NONE:
        break;
    case SimFault::Mode::STALL:
        // The timer is tied to this object, so a connection deleted during the stall never runs
        // the handler.
        if (fault.ms > 0)
            QTimer::singleShot(fault.ms, this, &SimHttpConnection::run_handler);
        // With 0 ms the request is never answered; the client gives up and closes.
        return;
    case SimFault::Mode::STATUS:
        answer(SimHttpResponse::text(fault.status, "simulated fault\n"));
        return;
    case SimFault::Mode::GARBAGE:
        m_socket->write(garbage_bytes());
        close_after_write();
        return;
    case SimFault::Mode::CLOSE:
        m_socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Length: 4096\r\nConnection: close\r\n\r\n");
        m_socket->write(QByteArray(100, 'x'));
        close_after_write();
        return;
    }
}

void SimHttpConnection::answer(const SimHttpResponse &response)
{
    // A late answer to a connection that has already ended goes nowhere.
    if (m_closing)
        return;
    m_busy = false;
    const bool keep = m_request.keep_alive();
    m_socket->write(response.serialize(keep));
    if (!keep) {
        close_after_write();
        return;
    }
    m_sent_continue = false;
    m_deadline->start(m_read_timeout_ms);
    // Bytes already buffered may hold a whole pipelined request, which is served at once;
    // otherwise socket input held back while busy is read now, since its readyRead came while
    // reads were ignored.
    m_request.next();
    if (m_request.state() != HttpRequestReader::State::READING)
        process();
    else if (m_socket->bytesAvailable() > 0)
        on_ready_read();
}

void SimHttpConnection::fail_request(int status)
{
    m_busy = true;
    SimHttpResponse response = SimHttpResponse::text(status, http_head::reason(status) + '\n');
    // After a parse failure the stream cannot be resynchronised, so the error always goes out with
    // Connection: close, and m_busy keeps further input from being parsed.
    m_socket->write(response.serialize(false));
    close_after_write();
}

void SimHttpConnection::close_after_write()
{
    m_closing = true;
    // Unread input at close time makes the kernel reset the connection, which can cost the
    // client the bytes just written.
    m_socket->readAll();
    // A client that never reads cannot hold the connection: the deadline still ends it.
    m_deadline->start(m_read_timeout_ms);
    // disconnectFromHost lets the written bytes go out first and the disconnected signal then
    // calls finish; a socket that is already unconnected is finished here.
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        finish();
}

void SimHttpConnection::drop()
{
    m_socket->abort();
    finish();
}

void SimHttpConnection::finish()
{
    // Reached from the deadline, the disconnected signal and socket errors; setting both flags
    // makes is_idle false and turns late answers away, and the server's QPointer becomes null once
    // deletion runs.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    m_deadline->stop();
    m_busy = true;
    m_closing = true;
    deleteLater();
}
