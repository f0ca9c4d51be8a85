#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

struct CommandResult
{
    bool started = false;
    bool finished = false; // false when the time-out ended it
    int exit_code = -1;
    QByteArray output; // standard output
};

// Runs a program with an argument list (never through a shell) and waits at most timeout_ms.
CommandResult run_command(const QString &program, const QStringList &arguments, int timeout_ms);

// Starts a program detached with an argument list; true when it could be started.
bool start_detached(const QString &program, const QStringList &arguments);

} // namespace platform
