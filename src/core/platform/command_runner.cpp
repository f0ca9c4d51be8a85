/*
 * Runs a program without a shell and waits for it under a time-out, collecting its exit code and
 * standard output, or starts one detached without waiting.
 */
#include "core/platform/command_runner.h"

#include <QProcess>

namespace platform {

CommandResult run_command(const QString &program, const QStringList &arguments, int timeout_ms)
{
    CommandResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Standard input is empty, so a program that reads it sees end of input instead of blocking.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms))
        return result;
    result.started = true;
    if (!process.waitForFinished(timeout_ms)) {
        // On time-out the process is killed and reaped for up to a second; `started` stays true
        // while `finished`, exit code and output keep their defaults.
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.finished = process.exitStatus() == QProcess::NormalExit;
    result.exit_code = process.exitCode();
    result.output = process.readAllStandardOutput();
    return result;
}

bool start_detached(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

} // namespace platform
