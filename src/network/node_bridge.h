#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

// Reads the node tree file from a device through the Android debug bridge client: the program
// named by QRV_ADB when that is set, else "adb" from PATH, run with an argument list (never a
// shell) and bounded in time and output.
namespace node_bridge {

inline constexpr int DEFAULT_TIMEOUT_MS = 10000;
// More output than this is not a tree file the tool can show.
inline constexpr qint64 MAX_OUTPUT_BYTES = 64LL * 1024 * 1024;

QString program();
// "-s", "<ip>:5555", "shell", "vu 'cat /data/local/tmp/node_tree.json'".
QStringList arguments(const QString &ip);

struct Read
{
    // The program ran to its end; exit_code and output are then what it gave.
    bool finished = false;
    int exit_code = -1;
    QByteArray output;
    // Why it did not finish (could not start, time-out, too much output, cancelled).
    QString error;
};

// Runs the program and waits for it; `cancel`, when given, ends the wait early.
Read read_tree(const QString &ip, int timeout_ms = DEFAULT_TIMEOUT_MS,
               const std::atomic_bool *cancel = nullptr);

} // namespace node_bridge
