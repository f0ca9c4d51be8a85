#pragma once

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

// Keys pressed at a typist's irregular pace (25 to 110 ms apart), so the delayed updates of what
// follows the text run between and during them. A key's latency runs from the moment it could
// start (when it was due, or when the previous key was done if that was later) to the moment its
// press (key and repaint) returned, so work that holds the event loop when a key is due counts
// against it.
namespace bench {

inline void wait_ms(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Presses `keys` keys through `press(i)`; answers each key's latency in milliseconds.
inline std::vector<double> type_at_pace(int keys, quint32 seed,
                                        const std::function<void(int index)> &press)
{
    QRandomGenerator rng(seed);
    std::vector<double> latencies;
    QElapsedTimer clock;
    clock.start();
    double due = 0;
    double done = 0;
    for (int i = 0; i < keys; ++i) {
        due += 25 + rng.bounded(86);
        const double start = std::max(due, done);
        const double wait = start - double(clock.nsecsElapsed()) / 1e6;
        if (wait > 0)
            wait_ms(int(wait));
        press(i);
        done = double(clock.nsecsElapsed()) / 1e6;
        latencies.push_back(done - start);
    }
    return latencies;
}

// One key press and release sent to an editor, then its repaint, as a key of the typist.
inline void press_key(QAbstractScrollArea *editor, int code, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(editor, &release);
    editor->viewport()->repaint();
}

inline double p99(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[size_t(double(values.size() - 1) * 0.99)];
}

} // namespace bench
