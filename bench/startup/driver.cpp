// Start-up to first paint of the main window, against a bare QMainWindow holding a QsciScintilla.
#include "common/bench_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#if defined(Q_OS_LINUX)
#include <sched.h>
#endif

namespace {

struct Times
{
    double painted = -1; // the main window's first paint
    double ready = -1;   // the whole window built; the same moment for a program built at once
};

Times run_once(const QString &program, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {});
    Times t;
    QByteArray seen;
    while (t.ready < 0 && child.waitForReadyRead(10000)) {
        seen += child.readAll();
        const double now = double(timer.nsecsElapsed()) / 1e6;
        if (t.painted < 0 && seen.contains("PAINTED"))
            t.painted = now;
        if (seen.contains("READY"))
            t.ready = now;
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

// Both programs run on the one CPU the driver starts on (children inherit it): on virtual
// machines waking a second, idle CPU costs milliseconds at random, which swamped the difference
// being measured (the same builds gave ratios from 1.1 to 1.5 within an hour).
void pin_to_one_cpu()
{
#if defined(Q_OS_LINUX)
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
#endif
}

int main(int argc, char *argv[])
{
    pin_to_one_cpu();
    QCoreApplication app(argc, argv);
    // The probes run with a home and settings folder of their own and a free loopback port.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral(".config/Quorvia"));
    QFile conf(home.path() + QStringLiteral("/.config/Quorvia/QRVColorPicker.conf"));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(QStringLiteral("[Singleton]\nport=%1\n").arg(free_port()).toUtf8());
    conf.close();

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
    bench::report_ratio(QStringLiteral("startup"), p / b, 1.3);
    // The picker and the Lua host are built right after the first paint; this is how long
    // until the window is complete, against the same baseline.
    bench::report_ratio(QStringLiteral("startup_complete"), r / b, 3.0);
    return 0;
}
