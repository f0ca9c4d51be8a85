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

namespace {

double time_to_first_paint(const QString &program, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(program, {});
    while (child.waitForReadyRead(10000)) {
        if (child.readAll().contains("PAINTED"))
            break;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (!child.waitForFinished(5000))
        child.kill();
    child.waitForFinished(1000);
    return ms;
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

    const int runs = 9;
    std::vector<double> program, baseline;
    time_to_first_paint(QStringLiteral(QRV_PROBE), env); // warm the file cache
    time_to_first_paint(QStringLiteral(QRV_BASELINE), env);
    for (int i = 0; i < runs; ++i) {
        baseline.push_back(time_to_first_paint(QStringLiteral(QRV_BASELINE), env));
        program.push_back(time_to_first_paint(QStringLiteral(QRV_PROBE), env));
    }
    const double p = bench::median(program), b = bench::median(baseline);
    std::printf("startup: program median %.1f ms, baseline median %.1f ms\n", p, b);
    bench::report_ratio(QStringLiteral("startup"), p / b, 1.3);
    return 0;
}
