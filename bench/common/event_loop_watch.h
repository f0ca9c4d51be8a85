#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <functional>

// How long the event loop goes without turning: a 1 ms timer's longest gap while the loop runs
// until done() or the time-out.
namespace bench {

struct Stalls
{
    double longest_ms = 0;
    double elapsed_ms = 0;
    bool finished = false;
};

inline Stalls watch_event_loop(const std::function<bool()> &done, int timeout_ms)
{
    Stalls stalls;
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed();
        stalls.longest_ms = std::max(stalls.longest_ms, double(now - last) / 1e6);
        last = now;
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
