/*
 * Implements the timing, memory and reporting helpers: elapsed time comes from QElapsedTimer,
 * processor time from the calling thread's own CPU clock, and every pass or fail goes through one
 * printer that writes a RESULT line and flushes it at once.
 */
#include "common/bench_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace bench {

double median(std::vector<double> values)
{
    // An empty list answers 0 instead of indexing into nothing.
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    // Even counts average the two middle values: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives (2 +
    // 3) / 2 = 2.5; odd counts take the middle one.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

double resident_mib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

Cost measure(const std::function<void()> &work)
{
    const double cpu = thread_cpu_ms();
    QElapsedTimer timer;
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e6, thread_cpu_ms() - cpu};
}

std::unique_ptr<QTemporaryDir> isolate_home()
{
    auto home = std::make_unique<QTemporaryDir>();
    // The variables change for the whole process, so later reads in this process and any child
    // process it starts see the temporary folder.
    qputenv("HOME", QFile::encodeName(home->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->path() + QStringLiteral("/.config")));
    return home;
}

double median_ms(const std::function<void()> &fn, int runs, int warmup)
{
    for (int i = 0; i < warmup; ++i)
        fn();
    std::vector<double> times;
    times.reserve(size_t(runs));
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        // Restarted for each run, so a time never includes earlier runs.
        timer.start();
        fn();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

static bool report(const char *kind, const QString &name, double v, double target)
{
    // Lower is better, and a value equal to the target still passes.
    const bool pass = v <= target;
    std::printf("RESULT %s %s=%.3f target=%.3f %s\n", qPrintable(name), kind, v, target,
                pass ? "PASS" : "FAIL");
    std::fflush(stdout);
    return pass;
}

bool report_ratio(const QString &name, double ratio, double target)
{
    return report("ratio", name, ratio, target);
}

bool report_value(const QString &name, double value, double target)
{
    return report("value", name, value, target);
}

} // namespace bench
