// A plain case-insensitive project search through SearchWorker, until its finish report reaches
// the GUI thread, against `grep -rni -F --include='*.lua'` on the same tree. Both read a warm
// file cache. ripgrep's time, when it is installed, is printed beside them as the mark to aim at.
//
// The ratio compares processor time (user and system): with the files cached the search is bound
// by the processor, and on a machine shared with other builds the elapsed time swings by a factor
// of two from run to run. Elapsed times are printed beside it.
#include "common/bench_support.h"
#include "core/workspace/search_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

namespace {

constexpr int FILES = 5000;
constexpr int FOLDERS = 50;
constexpr int MATCHING_LINES = 2000;
constexpr int RUNS = 11;
const QByteArray NEEDLE = "quorvianeedle";

const char *const CODE[] = {
    "local function update_state(ctx, value)",
    "    if ctx.enabled and value > 0 then",
    "        ctx.total = (ctx.total or 0) + value * 2",
    "    end",
    "    touch.tap(ctx.x or 100, ctx.y or 200) -- press the button",
    "    local colour = screen.get_color(512, 384)",
    "    return ctx",
    "end",
    "",
    "-- 点击确认按钮后等待界面刷新",
    "local settings = { retries = 3, delay = 250, name = \"main\" }",
};

// About 10 KB per file and 50 MB in all, with the needle on MATCHING_LINES random lines in
// mixed case.
void make_tree(const QString &root)
{
    QRandomGenerator rng(7);
    std::set<std::pair<int, int>> marks;
    const int lines_per_file = 10240 / 44;
    while (int(marks.size()) < MATCHING_LINES)
        marks.insert({int(rng.bounded(FILES)), int(rng.bounded(lines_per_file))});
    for (int f = 0; f < FILES; ++f) {
        const QString folder =
            QStringLiteral("%1/mod%2").arg(root).arg(f % FOLDERS, 2, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        QByteArray content;
        content.reserve(11000);
        for (int l = 0; l < lines_per_file; ++l) {
            content += CODE[(f + l) % (sizeof CODE / sizeof *CODE)];
            if (marks.count({f, l}))
                content += l % 2 ? " -- QuorviaNeedle" : " -- quorvianeedle";
            content += '\n';
        }
        QFile out(QStringLiteral("%1/file%2.lua").arg(folder).arg(f));
        if (out.open(QIODevice::WriteOnly))
            out.write(content);
    }
}

struct Outcome
{
    double ms = 0;     // elapsed
    double cpu_ms = 0; // user and system time
    qsizetype hits = 0;
};

double process_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double children_cpu_ms()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval &t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

Outcome run_worker(const QString &root)
{
    SearchQuery query;
    query.folders = {root};
    query.match.pattern = QString::fromLatin1(NEEDLE);
    SearchWorker worker(query);
    qsizetype hits = 0;
    QEventLoop loop;
    // The hits travel to this thread as they do to the search panel.
    QObject::connect(&worker, &SearchWorker::result_found, &loop,
                     [&hits](const QString &, int, const QString &, int, int) { ++hits; });
    QObject::connect(&worker, &SearchWorker::search_finished, &loop, &QEventLoop::quit);
    const double cpu = process_cpu_ms();
    QElapsedTimer timer;
    timer.start();
    worker.start();
    loop.exec();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    const double cpu_ms = process_cpu_ms() - cpu;
    worker.wait();
    return {ms, cpu_ms, hits};
}

Outcome run_tool(const QString &program, const QStringList &args)
{
    QProcess process;
    const double cpu = children_cpu_ms();
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    QByteArray output;
    // Read through a pipe: grep answers as soon as it knows /dev/null gets nothing.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        output += process.readAllStandardOutput();
    }
    output += process.readAllStandardOutput();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    process.waitForFinished();
    return {ms, children_cpu_ms() - cpu, output.count('\n')};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("tree"));
    make_tree(root);

    const QString grep = QStandardPaths::findExecutable(QStringLiteral("grep"));
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    const QStringList grep_args = {QStringLiteral("-rni"), QStringLiteral("-F"),
                                   QStringLiteral("--include=*.lua"), QString::fromLatin1(NEEDLE),
                                   root};
    const QStringList rg_args = {QStringLiteral("-n"),        QStringLiteral("-i"),
                                 QStringLiteral("-F"),        QStringLiteral("--no-heading"),
                                 QStringLiteral("-g"),        QStringLiteral("*.lua"),
                                 QString::fromLatin1(NEEDLE), root};

    // Warm the file cache and check that both find the same lines.
    const Outcome first_worker = run_worker(root);
    const Outcome first_grep = run_tool(grep, grep_args);
    std::vector<Outcome> worker_runs, grep_runs, rg_runs;
    for (int i = 0; i < RUNS; ++i) {
        grep_runs.push_back(run_tool(grep, grep_args));
        worker_runs.push_back(run_worker(root));
        if (!rg.isEmpty())
            rg_runs.push_back(run_tool(rg, rg_args));
    }
    const double w = bench::median_of(worker_runs, &Outcome::cpu_ms);
    const double g = bench::median_of(grep_runs, &Outcome::cpu_ms);
    std::printf("project_search: %d files, %lld hits (grep %lld); processor time median: "
                "SearchWorker %.1f ms, grep %.1f ms; elapsed median: SearchWorker %.1f ms, "
                "grep %.1f ms\n",
                FILES, static_cast<long long>(first_worker.hits),
                static_cast<long long>(first_grep.hits), w, g,
                bench::median_of(worker_runs, &Outcome::ms),
                bench::median_of(grep_runs, &Outcome::ms));
    if (rg.isEmpty())
        std::printf("project_search: ripgrep not installed, its mark is skipped\n");
    else
        std::printf("project_search: ripgrep processor time median %.1f ms, elapsed %.1f ms "
                    "(the mark to aim at)\n",
                    bench::median_of(rg_runs, &Outcome::cpu_ms),
                    bench::median_of(rg_runs, &Outcome::ms));
    const bool same = first_worker.hits == first_grep.hits && first_worker.hits == MATCHING_LINES;
    if (!same)
        std::printf("project_search: the hit counts differ\n");
    const bool pass = bench::report_ratio(QStringLiteral("project_search"), w / g, 1.0);
    return pass && same ? 0 : 1;
}
