#pragma once

#include "device_home.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The device shell behind the bridge's shell service. It splits a command line as a POSIX shell
// does (quotes and backslashes; no pipes, redirections or substitutions) and knows a few
// commands: `vu <command line>` (the agent's runner: its arguments, joined, run as a command line
// of their own), `cat`, `ls` and `echo`. Every path stays inside the device home; the messages
// read like a phone's.
class BridgeShell
{
public:
    // A part of a command's output: bytes, or a file whose bytes follow as they are read.
    struct Piece
    {
        QByteArray bytes;
        QString file;
    };

    explicit BridgeShell(DeviceHome home);

    QList<Piece> run(const QString &command_line) const;

    // The words of a command line; no value and a message for syntax this shell does not take.
    static std::optional<QStringList> split(const QString &line, QString *error);

private:
    QList<Piece> run_words(const QStringList &words, int depth) const;
    QList<Piece> cat(const QStringList &paths) const;
    QList<Piece> ls(const QStringList &paths) const;

    DeviceHome m_home;
};
