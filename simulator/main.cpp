// qrv-agent-sim: a simulated device agent on a loopback address (see --help).

#include "qrv_version.h"
#include "sim_device.h"
#include "sim_options.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Both ends of a local socket pair: the signal handler writes into index 1 and the event loop
// reads index 0; -1 means the pair was never made.
int signal_pipe[2] = {-1, -1};

void on_signal(int)
{
    const char byte = 1;
    // Only an async-signal-safe write here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(signal_pipe[1], &byte, 1);
}

void watch_signals(QCoreApplication &app)
{
    // If the pair cannot be created, no handlers are installed, so SIGTERM and SIGINT keep their
    // default action of ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_pipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        // Reading the byte drains the socket, so the notifier does not keep firing before quit
        // takes effect.
        [[maybe_unused]] const auto got = ::read(signal_pipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

void watch_stdin(QCoreApplication &app)
{
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char buffer[4096];
        // The data read is thrown away; only end of file (0) or an error (negative) matters, and
        // the notifier is then disabled so a closed stdin does not fire it again and again.
        const auto got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            notifier->setEnabled(false);
            QCoreApplication::quit();
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qrv-agent-sim"));
    ::signal(SIGPIPE, SIG_IGN);

    QString error;
    SimOptions::Info info = SimOptions::Info::NONE;
    // info is checked before the options, so --help and --version exit with 0 whatever parse
    // returned.
    const auto options = SimOptions::parse(QCoreApplication::arguments(), &error, &info);
    if (info == SimOptions::Info::HELP) {
        std::fputs(SimOptions::help_text().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (info == SimOptions::Info::VERSION) {
        std::fputs("qrv-agent-sim " QRV_VERSION "\n", stdout);
        return 0;
    }
    // The exit codes are 0 for help or version, 2 for bad arguments, 1 for a setup failure and 3
    // when a port cannot be bound.
    if (!options) {
        std::fprintf(stderr, "qrv-agent-sim: %s\n(see --help)\n", qPrintable(error));
        return 2;
    }

    SimDevice device(*options);
    switch (device.start(&error)) {
    case SimDevice::Failure::NONE:
        break;
    case SimDevice::Failure::SETUP:
        std::fprintf(stderr, "qrv-agent-sim: %s\n", qPrintable(error));
        return 1;
    case SimDevice::Failure::BIND:
        std::fprintf(stderr, "qrv-agent-sim: cannot listen: %s\n", qPrintable(error));
        return 3;
    }
    watch_signals(app);
    if (options->exit_on_stdin_close)
        watch_stdin(app);

    // These lines are printed only after every listener is bound, and the flush pushes them out
    // even through a pipe, so a parent process can wait for them before it connects.
    std::fputs("READY\n", stdout);
    std::fprintf(stdout, "home %s\n", qPrintable(device.home_root()));
    std::fflush(stdout);
    const int code = app.exec();
    // Runs after the event loop returns, whether quit came from a signal or from stdin closing, so
    // the script thread and the log stream are shut down either way.
    device.stop();
    return code;
}
