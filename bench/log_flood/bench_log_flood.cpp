// The window connected to a simulated device whose log stream sends one million messages as
// fast as the window takes them (a third each for the nLog, syslog and print views; the syslog
// view, which gets the end marker, is shown): the longest the event loop goes without turning, measured by a 1 ms timer,
// until the burst's end marker is in the view (judged in the GUI thread's processor time; the
// elapsed gaps are printed beside it); and whether each view holds, below its cap,
// the newest lines without a gap. Lines the window had to drop are allowed only where it says so,
// and only before the newest lines a view keeps.
#include "common/bench_support.h"
#include "common/event_loop_watch.h"
#include "common/simulated_device.h"
#include "core/config.h"
#include "network/device_client.h"
#include "network/syslog_client.h"
#include "ui/main_window.h"
#include "ui/modules/panels/log_panel.h"
#include "ui/modules/panels/log_text_view.h"
#include "ui/window/device_coordinator.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr qint64 MESSAGES = 1000000;
constexpr int TIMEOUT_MS = 300000;
constexpr double TARGET_MS = 50;

// The burst's number in a line "burst N", -1 for any other line.
qint64 burst_number(const QString &message)
{
    if (!message.startsWith(QLatin1String("burst ")))
        return -1;
    bool ok = false;
    const qint64 n = QStringView(message).mid(6).toLongLong(&ok);
    return ok ? n : -1;
}

// The view's newest lines are the burst's last ones of its kind, each one, in order: the n-th
// message of the burst went to the view of n mod 3. Returns how many were checked, or -1.
qint64 newest_lines_complete(const LogStore &store, qint64 remainder)
{
    qint64 expected = MESSAGES - ((MESSAGES - remainder) % 3);
    qint64 checked = 0;
    for (qsizetype i = store.size() - 1; i >= 0; --i) {
        const qint64 n = burst_number(store.at(i).message);
        if (n < 0) {
            // The end marker closes the syslog view; a drop note ends the part to check.
            if (store.at(i).message.startsWith(QLatin1String("BURST_DONE")))
                continue;
            break;
        }
        if (n != expected)
            return -1;
        expected -= 3;
        ++checked;
    }
    return checked;
}

} // namespace

int main(int argc, char *argv[])
{
    const auto home = bench::isolate_home();
    qputenv("QRV_DISCOVERY_TARGETS", "");
    QApplication app(argc, argv);
    register_device_types();
    config().set_log_mode(QStringLiteral("websocket"));

    SimulatedDevice device;
    if (!device.is_ready()) {
        std::fprintf(stderr, "log_flood: simulator did not start: %s\n", qPrintable(device.error()));
        return 1;
    }
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    window.devices()->on_device_connected(device.address(), device.http_port());
    const bench::Stalls connecting =
        bench::watch_event_loop([] { return get_syslog_client().is_connected(); }, 15000);
    if (!connecting.finished) {
        std::fprintf(stderr, "log_flood: the log stream did not connect\n");
        return 1;
    }
    const bench::Stalls idle = bench::watch_event_loop([] { return false; }, 2000);

    LogPanel *panel = window.log_panel();
    panel->set_mode(LogPanel::MODE_SYSLOG);
    if (!device.burst(MESSAGES)) {
        std::fprintf(stderr, "log_flood: the simulator took no burst\n");
        return 1;
    }
    const QString marker = QStringLiteral("BURST_DONE %1").arg(MESSAGES);
    const bench::Stalls flood = bench::watch_event_loop(
        [&] {
            const LogStore &syslog = panel->store(LogPanel::MODE_SYSLOG);
            return syslog.size() > 0 && syslog.at(syslog.size() - 1).message == marker &&
                   panel->text_view()->pending_lines() == 0 &&
                   panel->text_view()->document()->lastBlock().text().endsWith(marker);
        },
        TIMEOUT_MS);
    if (!flood.finished) {
        std::fprintf(stderr, "log_flood: the burst's end did not arrive within %d s\n",
                     TIMEOUT_MS / 1000);
        return 1;
    }
    qint64 notes = 0;
    bool complete = true;
    QString report;
    for (const auto &[mode, remainder] : {std::pair{LogPanel::MODE_PRINT, qint64(1)},
                                          std::pair{LogPanel::MODE_SYSLOG, qint64(2)},
                                          std::pair{LogPanel::MODE_NLOG, qint64(0)}}) {
        const LogStore &store = panel->store(mode);
        for (qsizetype i = 0; i < store.size(); ++i)
            notes += store.at(i).message.startsWith(QStringLiteral("已丢弃 ")) ? 1 : 0;
        const qint64 checked = newest_lines_complete(store, remainder);
        // Below the cap nothing may be missing: the newest lines fill the store up to a note.
        const qint64 per_view = (MESSAGES + 2) / 3;
        const qint64 wanted = std::min<qint64>(per_view, LogPanel::MAX_LINES - 1);
        complete = complete && checked >= wanted;
        report += QStringLiteral(" %1 of the newest in order;").arg(checked);
    }
    const QString shown_last = panel->text_view()->document()->lastBlock().text();
    std::printf("log_flood: %lld messages in %.0f ms; longest stall %.1f ms of processor time, "
                "%.1f ms elapsed (idle window %.1f ms elapsed);%s %lld drop notes; the view ends "
                "with \"%s\"\n",
                static_cast<long long>(MESSAGES), flood.elapsed_ms, flood.longest_cpu_ms,
                flood.longest_ms, idle.longest_ms, qPrintable(report), static_cast<long long>(notes),
                qPrintable(shown_last.right(40)));
    get_syslog_client().disconnect();
    get_device_client().disconnect();
    if (!complete) {
        std::fprintf(stderr, "log_flood: lines below the cap were lost\n");
        return 1;
    }
    return bench::report_value(QStringLiteral("log_flood"), flood.longest_cpu_ms, TARGET_MS) ? 0
                                                                                            : 1;
}
