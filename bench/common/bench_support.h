#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// Small helpers shared by the benchmarks: repeated timing and the RESULT line scripts read.
namespace bench {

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
