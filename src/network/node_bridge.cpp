#include "network/node_bridge.h"

#include "core/node_tree/node_code.h"
#include "network/network_log.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

namespace node_bridge {

namespace {

constexpr int POLL_MS = 50;
constexpr qsizetype MAX_STDERR_BYTES = 1024;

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
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(timeout_ms)) {
        read.error = QStringLiteral("无法启动 %1: %2")
                         .arg(QFileInfo(name).fileName(), process.errorString());
        return read;
    }

    // Output is taken as it comes, so a program that prints without end is stopped at the cap
    // instead of filling the memory.
    QByteArray errors;
    const QDeadlineTimer deadline(timeout_ms);
    bool running = true;
    while (running) {
        running = !process.waitForFinished(POLL_MS) && process.state() != QProcess::NotRunning;
        read.output += process.readAllStandardOutput();
        const QByteArray err = process.readAllStandardError();
        errors += err.left(qMax(qsizetype(0), MAX_STDERR_BYTES - errors.size()));
        if (!running)
            break;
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
    read.finished = true;
    // A program killed by a signal has no exit code; it did not succeed.
    read.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (read.exit_code != 0 && !errors.isEmpty())
        qCWarning(lcDevice).noquote() << "node tree read:" << QString::fromUtf8(errors).trimmed();
    return read;
}

} // namespace node_bridge
