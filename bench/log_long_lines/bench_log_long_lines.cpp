// The window in the "injection" log mode, its nLog view shown, takes 20 posts of 4 MB each
// (one line, no line feed) at its nLog server from a sender on another thread, then 200 short
// ones: the longest the event loop goes without turning, measured by a 1 ms timer, until the
// last short line is in the view and painted; and how much the window's memory grew. The gap is
// judged in the GUI thread's processor time (elapsed time, and an idle window's, are printed
// beside it: on a shared machine they include waiting for a processor).
#include "common/bench_support.h"
#include "common/event_loop_watch.h"
#include "core/config.h"
#include "network/nlog_server.h"
#include "ui/main_window.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/log_text_view.h"

#include <QApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace {

constexpr int LONG_LINES = 20;
constexpr qsizetype LONG_BYTES = 4 * 1000 * 1000;
constexpr int SHORT_LINES = 200;
constexpr int TIMEOUT_MS = 180000;
constexpr double TARGET_MS = 50;
// What the panel may grow by: the stores and the view are capped, whatever comes in.
constexpr double MEMORY_TARGET_MIB = 256;

// One post, answered or not; false when the server could not be reached.
bool post(int port, const QByteArray &body)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port));
    if (!socket.waitForConnected(5000))
        return false;
    socket.write("POST /nLog HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) +
                 "\r\n\r\n" + body);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(10000)) {
    }
    socket.waitForReadyRead(10000);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    qputenv("QRV_DISCOVERY_TARGETS", "");
    QApplication app(argc, argv);
    config().set_log_mode(QStringLiteral("injection"));

    MainWindow window;
    window.resize(1400, 900);
    window.show();
    NLogServer *server = window.nlog_server();
    if (!server || !server->is_running()) {
        std::fprintf(stderr, "log_long_lines: the nLog server did not start\n");
        return 1;
    }
    LogPanel *panel = window.log_panel();
    panel->set_mode(LogPanel::MODE_NLOG);
    const bench::Stalls idle = bench::watch_event_loop([] { return false; }, 2000);
    const double memory_before = bench::resident_mib();

    const int port = server->port();
    std::atomic_bool sent_all{false};
    std::atomic_bool failed{false};
    QThread *sender = QThread::create([&] {
        const QByteArray long_line(LONG_BYTES, 'A');
        for (int i = 0; i < LONG_LINES && !failed; ++i)
            failed = !post(port, long_line);
        for (int i = 1; i <= SHORT_LINES && !failed; ++i)
            failed = !post(port, "short " + QByteArray::number(i));
        sent_all = true;
    });
    sender->start();
    const QString last = QStringLiteral("short %1").arg(SHORT_LINES);
    const bench::Stalls posts = bench::watch_event_loop(
        [&] {
            const LogStore &store = panel->store(LogPanel::MODE_NLOG);
            return failed || (sent_all && store.size() > 0 &&
                              store.at(store.size() - 1).message == last &&
                              panel->text_view()->pending_lines() == 0);
        },
        TIMEOUT_MS);
    sender->wait();
    delete sender;
    if (failed || !posts.finished) {
        std::fprintf(stderr, "log_long_lines: the posts did not all arrive\n");
        return 1;
    }
    // A few more turns, so the view has painted what it shows.
    const bench::Stalls painted = bench::watch_event_loop([] { return false; }, 500);
    const double growth = bench::resident_mib() - memory_before;

    const LogStore &store = panel->store(LogPanel::MODE_NLOG);
    const qsizetype longest = store.size() > 0 ? store.at(0).message.size() : 0;
    std::printf("log_long_lines: %d lines of %lld bytes and %d short ones in %.0f ms; longest "
                "stall %.1f ms of processor time, %.1f ms elapsed (idle window %.1f ms elapsed; "
                "painting after: %.1f ms); %lld lines kept, the long ones stored as %lld "
                "characters; %lld characters in the store, %d in the view; memory grew by "
                "%.1f MiB\n",
                LONG_LINES, static_cast<long long>(LONG_BYTES), SHORT_LINES, posts.elapsed_ms,
                posts.longest_cpu_ms, posts.longest_ms, idle.longest_ms, painted.longest_cpu_ms,
                static_cast<long long>(store.size()), static_cast<long long>(longest),
                static_cast<long long>(store.chars()),
                panel->text_view()->document()->characterCount(), growth);
    const bool memory_ok =
        bench::report_value(QStringLiteral("log_long_lines_memory_mib"), growth, MEMORY_TARGET_MIB);
    const bool stall_ok = bench::report_value(
        QStringLiteral("log_long_lines"), std::max(posts.longest_cpu_ms, painted.longest_cpu_ms),
        TARGET_MS);
    return memory_ok && stall_ok ? 0 : 1;
}
