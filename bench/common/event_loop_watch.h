#pragma once

#include "common/bench_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

// How long the event loop goes without turning: a 1 ms timer's longest gap while the loop runs
// until done() or the time-out, in elapsed time and in the GUI thread's processor time. On a
// machine shared with other work the elapsed gaps include time the thread waited for a
// processor (an idle window shows it); the processor time between two ticks is what the
// window's own work cost.
namespace bench {

struct Stalls
{
    double longest_ms = 0;
    double longest_cpu_ms = 0;
    double elapsed_ms = 0;
    bool finished = false;
};

inline Stalls watch_event_loop(const std::function<bool()> &done, int timeout_ms)
{
    Stalls stalls;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    double last_cpu = thread_cpu_ms();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double now_cpu = thread_cpu_ms();
        stalls.longest_ms = std::max(stalls.longest_ms, double(now - last) / 1e6);
        stalls.longest_cpu_ms = std::max(stalls.longest_cpu_ms, now_cpu - last_cpu);
        last = now;
        last_cpu = now_cpu;
        if (done()) {
            stalls.finished = true;
            loop.quit();
        } else if (clock.elapsed() > timeout_ms) {
            loop.quit();
        }
    });
    tick.start(1);
    loop.exec();
    stalls.elapsed_ms = double(clock.nsecsElapsed()) / 1e6;
    return stalls;
}

} // namespace bench
