#include "network/node_bridge.h"

#include "core/node_tree/node_code.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

namespace node_bridge {

namespace {

constexpr int POLL_MS = 50;

void stop(QProcess &process)
{
    process.kill();
    process.waitForFinished(1000);
}

} // namespace

QString program()
{
    const QString named = qEnvironmentVariable("QRV_ADB");
    return named.isEmpty() ? QStringLiteral("adb") : named;
}

QStringList arguments(const QString &ip)
{
    return {QStringLiteral("-s"), ip + QStringLiteral(":5555"), QStringLiteral("shell"),
            QStringLiteral("vu 'cat %1'").arg(node_code::TREE_FILE)};
}

Read read_tree(const QString &ip, int timeout_ms, const std::atomic_bool *cancel)
{
    Read read;
    const QString name = program();
    QProcess process;
    process.setProgram(name);
    process.setArguments(arguments(ip));
    process.setStandardInputFile(QProcess::nullDevice());
    // Only the standard output is read; a program that writes errors without end must not
    // fill the memory with them.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms)) {
        read.error = QStringLiteral("无法启动 %1: %2")
                         .arg(QFileInfo(name).fileName(), process.errorString());
        return read;
    }

    // Output is taken as it comes, a pipe's worth at a time, so a program that prints without
    // end is stopped at the cap instead of filling the memory.
    const QDeadlineTimer deadline(timeout_ms);
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(POLL_MS);
        read.output += process.readAllStandardOutput();
        if (read.output.size() > MAX_OUTPUT_BYTES) {
            stop(process);
            read.error = QStringLiteral("输出超过 %1 MiB").arg(MAX_OUTPUT_BYTES >> 20);
            return read;
        }
        if (cancel && cancel->load()) {
            stop(process);
            read.error = QStringLiteral("已取消");
            return read;
        }
        if (deadline.hasExpired()) {
            stop(process);
            read.error = QStringLiteral("超时 (%1 秒)").arg(timeout_ms / 1000.0);
            return read;
        }
    }
    read.output += process.readAllStandardOutput();
    read.finished = true;
    // A program killed by a signal has no exit code; it did not succeed.
    read.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return read;
}

} // namespace node_bridge
