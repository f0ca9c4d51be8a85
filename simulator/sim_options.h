#pragma once

#include "sim_fault.h"
#include "sim_identity.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

// The simulator's command line.
struct SimOptions
{
    QHostAddress address;
    SimIdentity identity;
    QString discovery_reply; // raw reply text; empty: the JSON reply
    bool has_discovery_reply = false;
    bool no_discovery = false;
    QString screenshot;
    QString tree;
    QString home;
    SimFault fault;
    bool drop_websocket = false;
    int lua_memory_mb = 128;
    int read_timeout_ms = 15000;
    bool exit_on_stdin_close = false;

    enum class Info
    {
        NONE,
        HELP,
        VERSION,
    };
    // No value and `error` set for a bad command line; `info` says whether --help or --version
    // was asked for instead of a device.
    static std::optional<SimOptions> parse(const QStringList &arguments, QString *error,
                                           Info *info);
    static QString help_text();
};
