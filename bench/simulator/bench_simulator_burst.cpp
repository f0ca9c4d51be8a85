#include "common/bench_support.h"
#include "common/simulated_device.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>

// The simulator's log stream burst must never be what limits a client benchmark: 100,000
// messages from qrv-agent-sim to a bare counting client, against the same count sent by a
// minimal in-process QWebSocketServer that loops over prepared texts on a thread of its own.
namespace {

constexpr int MESSAGES = 100000;
constexpr int RUNS = 5;

// Opens a client to `url`, runs `start` once connected, counts text messages until one holding
// "BURST_DONE" arrives; the milliseconds from the first message to that one, or -1. (How the
// burst is asked for is no part of the stream's speed.)
double count_until_done(const QUrl &url, const std::function<void()> &start, int *counted)
{
    QWebSocket socket;
    QEventLoop loop;
    QElapsedTimer clock;
    *counted = 0;
    QObject::connect(&socket, &QWebSocket::connected, &loop, start);
    QObject::connect(&socket, &QWebSocket::textMessageReceived, &loop, [&](const QString &text) {
        if (!clock.isValid())
            clock.start();
        if (text.contains(QLatin1String("BURST_DONE")))
            loop.quit();
        else
            ++*counted;
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    socket.open(url);
    loop.exec();
    const double ms = clock.isValid() ? double(clock.nsecsElapsed()) / 1e6 : -1;
    socket.abort();
    return ms;
}

// The plain server: every message prepared beforehand, sent in one loop.
class PlainServer : public QObject
{
public:
    PlainServer()
    {
        for (int n = 1; n <= MESSAGES; ++n)
            m_texts.append(
                QStringLiteral("{\"type\":\"print\",\"level\":\"info\",\"message\":\"burst %1\"}")
                    .arg(n));
        m_texts.append(
            QStringLiteral("{\"type\":\"syslog\",\"level\":\"info\",\"message\":\"BURST_DONE\"}"));
    }

    quint16 listen()
    {
        m_server =
            new QWebSocketServer(QStringLiteral("plain"), QWebSocketServer::NonSecureMode, this);
        m_server->listen(QHostAddress::LocalHost, 0);
        connect(m_server, &QWebSocketServer::newConnection, this,
                [this] { m_client = m_server->nextPendingConnection(); });
        return m_server->serverPort();
    }

    void send_all()
    {
        for (const QString &text : std::as_const(m_texts))
            m_client->sendTextMessage(text);
    }

private:
    QWebSocketServer *m_server = nullptr;
    QWebSocket *m_client = nullptr;
    QStringList m_texts;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    SimulatedDevice device;
    if (!device.is_ready()) {
        QTextStream(stderr) << "simulator did not start: " << device.error() << '\n';
        return 1;
    }
    const QUrl sim_url(QStringLiteral("ws://%1:46957").arg(device.address()));

    QThread server_thread;
    PlainServer plain;
    plain.moveToThread(&server_thread);
    server_thread.start();
    quint16 port = 0;
    QMetaObject::invokeMethod(
        &plain, [&] { port = plain.listen(); }, Qt::BlockingQueuedConnection);
    const QUrl plain_url(QStringLiteral("ws://127.0.0.1:%1").arg(port));

    std::vector<double> sim_ms;
    std::vector<double> plain_ms;
    int counted = 0;
    bool complete = true;
    for (int run = 0; run < RUNS + 1; ++run) {
        const double s = count_until_done(
            sim_url, [&] { device.burst(MESSAGES); }, &counted);
        complete = complete && counted == MESSAGES;
        const double p = count_until_done(
            plain_url,
            [&] {
                // Give the server a moment to take the connection before it sends.
                QTimer::singleShot(0, &plain, [&] { plain.send_all(); });
            },
            &counted);
        complete = complete && counted == MESSAGES;
        if (run == 0)
            continue; // warm-up
        sim_ms.push_back(s);
        plain_ms.push_back(p);
    }
    QMetaObject::invokeMethod(
        &plain, [&] { plain.moveToThread(app.thread()); }, Qt::BlockingQueuedConnection);
    server_thread.quit();
    server_thread.wait();

    const double sim = bench::median(sim_ms);
    const double base = bench::median(plain_ms);
    QTextStream(stdout) << "simulator_burst: " << MESSAGES << " messages, simulator median " << sim
                        << " ms, plain server median " << base << " ms"
                        << (complete ? "" : " (messages missing)") << '\n';
    const bool ok = bench::report_ratio(QStringLiteral("simulator_burst"), sim / base, 1.5);
    return ok && complete ? 0 : 1;
}
