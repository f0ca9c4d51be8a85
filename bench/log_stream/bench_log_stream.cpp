#include "common/bench_support.h"
#include "common/simulated_device.h"
#include "network/syslog_client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebSocket>

#include <cstdio>
#include <vector>

// A burst of log messages from a simulated device, through the log stream client (read on its
// worker, parsed and dispatched by type on this thread) against a bare WebSocket on this thread
// that only counts the same messages. Both end at the burst's closing message.
namespace {

constexpr qint64 MESSAGES = 100000;
constexpr int ROUNDS = 5;
constexpr int ROUND_TIMEOUT_MS = 120000;
constexpr double TARGET = 1.5;

bool is_end(const QString &message)
{
    return message.contains(QLatin1String("BURST_DONE"));
}

// Runs the event loop until done() or the time-out; the milliseconds it took, or -1.
double time_burst(const SimulatedDevice &device, const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    if (!device.burst(MESSAGES))
        return -1;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > ROUND_TIMEOUT_MS)
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done() ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    qputenv("QRV_TEST_RUNTIME_DIR", QRV_BIN_DIR);
    SimulatedDevice device;
    if (!device.is_ready()) {
        std::fprintf(stderr, "simulator: %s\n", qPrintable(device.error()));
        bench::report_ratio(QStringLiteral("log_stream"), 99, TARGET);
        return 1;
    }

    // The client under test: every message parsed and handed on by type.
    SyslogClient client;
    qint64 typed = 0;
    bool client_done = false;
    const auto count_typed = [&](const QString &message, const QString &) {
        ++typed;
        if (is_end(message))
            client_done = true;
    };
    QObject::connect(&client, &SyslogClient::syslog_received, &app, count_typed);
    QObject::connect(&client, &SyslogClient::print_received, &app, count_typed);
    QObject::connect(&client, &SyslogClient::nlog_received, &app, count_typed);

    // The baseline: the same stream, counted as it arrives.
    QWebSocket bare;
    qint64 counted = 0;
    bool bare_done = false;
    QObject::connect(&bare, &QWebSocket::textMessageReceived, &app, [&](const QString &m) {
        ++counted;
        if (is_end(m))
            bare_done = true;
    });

    QEventLoop wait;
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    QObject::connect(&client, &SyslogClient::connected, &wait, &QEventLoop::quit);
    client.connect_to_device(device.address());
    wait.exec();
    QEventLoop wait_bare;
    QTimer::singleShot(10000, &wait_bare, &QEventLoop::quit);
    QObject::connect(&bare, &QWebSocket::connected, &wait_bare, &QEventLoop::quit);
    bare.open(QUrl(QStringLiteral("ws://%1:%2").arg(device.address()).arg(SyslogClient::DEFAULT_PORT)));
    wait_bare.exec();
    if (!client.is_connected() || bare.state() != QAbstractSocket::ConnectedState) {
        std::fprintf(stderr, "log stream did not connect\n");
        bench::report_ratio(QStringLiteral("log_stream"), 99, TARGET);
        return 1;
    }

    // Each client alone on the stream while it is timed: the other is closed, so the device
    // sends to one reader at a time. Rounds alternate so load from elsewhere falls on both.
    std::vector<double> client_ms, bare_ms;
    const auto close_bare = [&] {
        bare.close();
        QEventLoop closed;
        QTimer::singleShot(5000, &closed, &QEventLoop::quit);
        QObject::connect(&bare, &QWebSocket::disconnected, &closed, &QEventLoop::quit);
        if (bare.state() != QAbstractSocket::UnconnectedState)
            closed.exec();
    };
    for (int round = 0; round < ROUNDS; ++round) {
        close_bare();
        typed = 0;
        client_done = false;
        const double c = time_burst(device, [&] { return client_done; });
        client.disconnect();

        QEventLoop reopen;
        QTimer::singleShot(10000, &reopen, &QEventLoop::quit);
        QObject::connect(&bare, &QWebSocket::connected, &reopen, &QEventLoop::quit);
        bare.open(QUrl(QStringLiteral("ws://%1:%2").arg(device.address()).arg(SyslogClient::DEFAULT_PORT)));
        reopen.exec();
        counted = 0;
        bare_done = false;
        const double b = time_burst(device, [&] { return bare_done; });

        if (c < 0 || b < 0 || typed != MESSAGES + 1 || counted != MESSAGES + 1) {
            std::fprintf(stderr, "round %d incomplete: client %lld, bare %lld messages\n", round,
                         qlonglong(typed), qlonglong(counted));
            bench::report_ratio(QStringLiteral("log_stream"), 99, TARGET);
            return 1;
        }
        client_ms.push_back(c);
        bare_ms.push_back(b);

        QEventLoop reconnect;
        QTimer::singleShot(10000, &reconnect, &QEventLoop::quit);
        QObject::connect(&client, &SyslogClient::connected, &reconnect, &QEventLoop::quit);
        close_bare();
        client.connect_to_device(device.address());
        reconnect.exec();
    }

    const double client_median = bench::median(client_ms);
    const double bare_median = bench::median(bare_ms);
    std::printf("log_stream: %lld messages, SyslogClient %.1f ms, bare QWebSocket %.1f ms\n",
                qlonglong(MESSAGES), client_median, bare_median);
    return bench::report_ratio(QStringLiteral("log_stream"), client_median / bare_median, TARGET)
               ? 0
               : 1;
}
