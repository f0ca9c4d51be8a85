#pragma once

#include "network/http_request_reader.h"
#include "sim_fault.h"
#include "sim_http_response.h"

#include <QObject>

class QTcpSocket;
class QTimer;

// Serves the requests of one connection in order, keep-alive included, within a read deadline.
// Agent requests get the current fault first; /_sim/ requests never do. Deletes itself when
// the connection ends.
class SimHttpConnection : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<void(const HttpRequestReader &, SimResponder)>;
    using FaultSource = std::function<SimFault()>;

    // A request must arrive whole within the read time-out; an idle keep-alive connection is
    // closed after it too.
    static constexpr int DEFAULT_READ_TIMEOUT_MS = 15000;

    SimHttpConnection(QTcpSocket *socket, Handler handler, FaultSource faults, int read_timeout_ms,
                      QObject *parent = nullptr);

    // Waiting for a request: nothing being answered, not closing.
    bool is_idle() const { return !m_busy && !m_closing; }
    // Closes at once without an answer (the server needs the place).
    void drop();

private:
    void on_ready_read();
    void process();
    void dispatch();
    void run_handler();
    void answer(const SimHttpResponse &response);
    void fail_request(int status);
    void apply_fault(const SimFault &fault);
    void close_after_write();
    void finish();

    QTcpSocket *m_socket;
    QTimer *m_deadline;
    Handler m_handler;
    FaultSource m_faults;
    int m_read_timeout_ms;
    // Uploads of whole scripts and images are far larger than the program's own services take.
    HttpRequestReader m_request{64 * 1024 * 1024, 32 * 1024};
    bool m_busy = false;
    bool m_closing = false;
    bool m_sent_continue = false;
    quint64 m_generation = 0;
};
