// The window connected to a simulated device that floods its log stream with 20,000 messages a
// second for 10 s (a third each for the nLog, syslog and print views): the longest the event
// loop goes without turning, measured by a 1 ms timer, until the last line is on screen, judged
// in the GUI thread's processor time. The nLog view is shown, so its lines are written while
// they arrive. The elapsed gaps, and those of an idle window, are printed beside it.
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

#include <cstdio>
#include <functional>

namespace {

constexpr int RATE = 20000;
constexpr int SECONDS = 10;
constexpr qint64 MESSAGES = qint64(RATE) * SECONDS;
constexpr int TIMEOUT_MS = 120000;
constexpr double TARGET_MS = 50;

using bench::Stalls;

Stalls watch(const std::function<bool()> &done, int timeout_ms)
{
    return bench::watch_event_loop(done, timeout_ms);
}

bool store_ends_burst(const LogStore &store)
{
    return store.size() > 0 &&
           store.at(store.size() - 1).message.startsWith(QLatin1String("BURST_DONE"));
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
        std::fprintf(stderr, "log_stall: simulator did not start: %s\n",
                     qPrintable(device.error()));
        return 1;
    }
    MainWindow window;
    window.resize(1400, 900);
    window.show();
    window.devices()->on_device_connected(device.address(), device.http_port());
    const Stalls connecting = watch([] { return get_syslog_client().is_connected(); }, 10000);
    if (!connecting.finished) {
        std::fprintf(stderr, "log_stall: the log stream did not connect\n");
        return 1;
    }
    const Stalls idle = watch([] { return false; }, 2000);

    LogPanel *panel = window.log_panel();
    if (!device.burst(MESSAGES, RATE)) {
        std::fprintf(stderr, "log_stall: the simulator took no burst\n");
        return 1;
    }
    const Stalls flood = watch(
        [panel] {
            return store_ends_burst(panel->store(LogPanel::MODE_SYSLOG)) &&
                   panel->text_view()->pending_lines() == 0;
        },
        TIMEOUT_MS);
    if (!flood.finished) {
        std::fprintf(stderr, "log_stall: the burst did not arrive within %d s\n",
                     TIMEOUT_MS / 1000);
        return 1;
    }
    // Nothing below the cap is lost: each view got more than the cap and keeps the newest.
    static_assert(MESSAGES / 3 > LogPanel::MAX_LINES);
    qint64 kept = 0;
    for (int mode : {LogPanel::MODE_NLOG, LogPanel::MODE_SYSLOG, LogPanel::MODE_PRINT})
        kept += panel->store(mode).size();
    const qint64 expected = qint64(LogPanel::MAX_LINES) * 3;
    std::printf("log_stall: %lld messages at %d/s arrived in %.0f ms; longest stall %.1f ms of "
                "processor time, %.1f ms elapsed (idle window %.1f ms elapsed); %lld lines kept "
                "in the stores, %lld expected\n",
                static_cast<long long>(MESSAGES), RATE, flood.elapsed_ms, flood.longest_cpu_ms,
                flood.longest_ms, idle.longest_ms, static_cast<long long>(kept), static_cast<long long>(expected));
    get_syslog_client().disconnect();
    get_device_client().disconnect();
    if (kept != expected) {
        std::fprintf(stderr, "log_stall: lines were lost\n");
        return 1;
    }
    return bench::report_value(QStringLiteral("log_stall"), flood.longest_cpu_ms, TARGET_MS) ? 0
                                                                                            : 1;
}
