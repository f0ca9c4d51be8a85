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
constexpr int ROUNDS = 21;
constexpr int WARMUP = 1;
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

// Runs the event loop until the signal comes or 10 s pass.
template <typename Sender, typename Signal> void wait_for(Sender *sender, Signal signal)
{
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    loop.exec();
}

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
    const QUrl stream(QStringLiteral("ws://%1:%2").arg(device.address()).arg(SyslogClient::DEFAULT_PORT));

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

    // Each reader is alone on the stream while it is timed, so the device sends to one reader
    // at a time; connecting and closing are not timed.
    const auto client_round = [&] {
        client.connect_to_device(device.address());
        if (!client.is_connected())
            wait_for(&client, &SyslogClient::connected);
        typed = 0;
        client_done = false;
        const double ms = time_burst(device, [&] { return client_done; });
        client.disconnect();
        return typed == MESSAGES + 1 ? ms : -1;
    };
    const auto bare_round = [&] {
        bare.open(stream);
        wait_for(&bare, &QWebSocket::connected);
        counted = 0;
        bare_done = false;
        const double ms = time_burst(device, [&] { return bare_done; });
        bare.close();
        if (bare.state() != QAbstractSocket::UnconnectedState)
            wait_for(&bare, &QWebSocket::disconnected);
        return counted == MESSAGES + 1 ? ms : -1;
    };

    // The order alternates so that load from elsewhere falls on both alike; the first round
    // of each only warms up.
    std::vector<double> client_ms, bare_ms;
    for (int round = 0; round < WARMUP + ROUNDS; ++round) {
        double c = 0;
        double b = 0;
        if (round % 2 == 0) {
            c = client_round();
            b = bare_round();
        } else {
            b = bare_round();
            c = client_round();
        }
        if (c < 0 || b < 0) {
            std::fprintf(stderr, "round %d incomplete: client %lld, bare %lld messages\n", round,
                         qlonglong(typed), qlonglong(counted));
            bench::report_ratio(QStringLiteral("log_stream"), 99, TARGET);
            return 1;
        }
        if (round >= WARMUP) {
            client_ms.push_back(c);
            bare_ms.push_back(b);
        }
    }

    const double client_median = bench::median(client_ms);
    const double bare_median = bench::median(bare_ms);
    std::printf("log_stream: %lld messages, SyslogClient %.1f ms, bare QWebSocket %.1f ms "
                "(medians of %d rounds)\n",
                qlonglong(MESSAGES), client_median, bare_median, ROUNDS);
    return bench::report_ratio(QStringLiteral("log_stream"), client_median / bare_median, TARGET)
               ? 0
               : 1;
}
