#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Small helpers shared by the benchmarks: repeated timing and the RESULT line scripts read.
namespace bench {

// The calling thread's processor time so far: steadier than elapsed time on a shared machine.
double thread_cpu_ms();

// What one run of some work cost: elapsed time and the calling thread's processor time.
struct Cost
{
    double ms = 0;
    double cpu_ms = 0;
};
Cost measure(const std::function<void()> &work);

// Points HOME and XDG_CONFIG_HOME at a fresh temporary folder, so settings and project lists
// written during the run never reach the user's; the folder goes with the returned object.
std::unique_ptr<QTemporaryDir> isolate_home();

// The process's resident memory in MiB (0 where the system does not say).
double resident_mib();

// Runs fn `runs` times after `warmup` untimed runs; answers the median in milliseconds.
double median_ms(const std::function<void()> &fn, int runs, int warmup = 2);

double median(std::vector<double> values);

// The median of one field over a list of measurements.
template <typename Run> double median_of(const std::vector<Run> &runs, double Run::*field)
{
    std::vector<double> values;
    values.reserve(runs.size());
    for (const Run &run : runs)
        values.push_back(run.*field);
    return median(std::move(values));
}

// Prints `RESULT <name> ratio=<v> target=<t> PASS|FAIL` (lower is better).
bool report_ratio(const QString &name, double ratio, double target);
// Prints `RESULT <name> value=<v> target=<t> PASS|FAIL` for an absolute figure (lower is better).
bool report_value(const QString &name, double value, double target);

} // namespace bench
