// Start-up to first paint of the main window, against a bare QMainWindow holding a QsciScintilla,
// the four Chinese menu titles and one Chinese status-bar label.
#include "common/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace {

// Both programs run on one and the same CPU: on virtual machines waking a second, idle CPU costs
// milliseconds at random, which swamped the difference being measured (the same builds gave
// ratios from 1.1 to 1.5 within an hour). The driver itself stays free, so reading a child's
// output never takes the child's CPU time.
int g_measuring_cpu = -1;

void pin_to_measuring_cpu()
{
#if defined(Q_OS_LINUX)
    if (g_measuring_cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(g_measuring_cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
#endif
}

void choose_measuring_cpu()
{
#if defined(Q_OS_LINUX)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            g_measuring_cpu = cpu;
            return;
        }
    }
#endif
}

struct Times
{
    double painted = -1; // the main window's first paint
    double ready = -1;   // the whole window built; the same moment for a program built at once
};

long long steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The moment a program stamped after `tag`, in ms after `start_ns`; -1 when it did not.
double stamped_ms(const QByteArray &output, const QByteArray &tag, long long start_ns)
{
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        bool ok = false;
        if (parts.size() == 2 && parts[0] == tag) {
            const long long at = parts[1].toLongLong(&ok);
            if (ok)
                return double(at - start_ns) / 1e6;
        }
    }
    return -1;
}

Times run_once(const QString &program, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setChildProcessModifier(pin_to_measuring_cpu);
    const long long start = steady_ns();
    child.start(program, {});
    Times t;
    QByteArray seen;
    while (t.ready < 0 && child.waitForReadyRead(10000)) {
        seen += child.readAll();
        t.painted = stamped_ms(seen, "PAINTED", start);
        t.ready = stamped_ms(seen, "READY", start);
    }
    if (t.ready < 0 || t.ready < t.painted)
        t.ready = t.painted;
    if (!child.waitForFinished(5000))
        child.kill();
    child.waitForFinished(1000);
    return t;
}

int free_port()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

int main(int argc, char *argv[])
{
    choose_measuring_cpu();
    QCoreApplication app(argc, argv);
    // The probes run with a home and settings folder of their own and a free loopback port.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral(".config/Quorvia"));
    QFile conf(home.path() + QStringLiteral("/.config/Quorvia/QRVColorPicker.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(QStringLiteral("[Singleton]\nport=%1\n").arg(free_port()).toUtf8());
    conf.close();
    // A user with projects: the explorer reads them at start-up.
    QByteArray projects;
    for (int i = 0; i < 3; ++i) {
        const QString project = home.path() + QStringLiteral("/projects/p%1").arg(i);
        QDir().mkpath(project + QStringLiteral("/lib"));
        projects += (i ? ", \"" : "\"") + project.toUtf8() + '"';
    }
    QDir(home.path()).mkpath(QStringLiteral(".config/QRVColorPicker"));
    QFile workspaces(home.path() + QStringLiteral("/.config/QRVColorPicker/workspaces.json"));
    if (workspaces.open(QIODevice::WriteOnly))
        workspaces.write("{\"workspaces\": [" + projects + "]}");
    workspaces.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // More runs steady the medians on a busy machine: QRV_BENCH_RUNS=25 make bench.
    const int runs = qEnvironmentVariableIntValue("QRV_BENCH_RUNS") > 0
                         ? qEnvironmentVariableIntValue("QRV_BENCH_RUNS")
                         : 9;
    std::vector<double> painted, ready, baseline;
    run_once(QStringLiteral(QRV_PROBE), env); // warm the file cache
    run_once(QStringLiteral(QRV_BASELINE), env);
    for (int i = 0; i < runs; ++i) {
        baseline.push_back(run_once(QStringLiteral(QRV_BASELINE), env).painted);
        const Times t = run_once(QStringLiteral(QRV_PROBE), env);
        painted.push_back(t.painted);
        ready.push_back(t.ready);
    }
    const double p = bench::median(painted), r = bench::median(ready),
                 b = bench::median(baseline);
    std::printf("startup: program first paint median %.1f ms, fully built %.1f ms, "
                "baseline median %.1f ms\n",
                p, r, b);
    bench::report_ratio(QStringLiteral("startup"), p / b, 1.25);
    // The picker and the Lua host are built right after the first paint; this is how long
    // until the window is complete, against the same baseline.
    bench::report_ratio(QStringLiteral("startup_complete"), r / b, 3.0);
    return 0;
}
