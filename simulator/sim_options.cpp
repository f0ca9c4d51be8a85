/*
 * Turns the command line into SimOptions: help_text returns the usage text, and parse registers
 * every option, rewrites an older form of --version, parses, then validates and copies values in
 * order, stopping at the first error with `error` set. Help and version requests return default
 * options, with `info` saying which, before any other check. error and info are written without a
 * null check, so callers must pass both.
 */
#include "sim_options.h"

#include <QCommandLineParser>

namespace {

// Returned unchanged by help_text(); the identity defaults it names are those of SimIdentity.
const char HELP[] = R"(Usage: qrv-agent-sim --address 127.0.0.N [options]

A simulated device agent for trying scripts without a phone. It binds every socket to the
given loopback address: discovery on UDP 46951, the HTTP API on --http-port (46952), the log
stream on WebSocket 46957 and the debug bridge's TCP transport on 5555 (a device without
authentication: `adb connect 127.0.0.N:5555`, then `adb shell`, or qrv-adb-sim; the shell knows
vu, cat, ls and echo, inside the device home). Several simulators run side by side at
127.0.0.2, 127.0.0.3, ... Once everything listens it prints READY as the first line of its
output.

Options:
  --address A            IPv4 address to bind (required; 127.0.0.0/8 only)
  --allow-non-loopback   allow an address outside 127.0.0.0/8
  --http-port P          HTTP API port (default 46952)
  --name TEXT            device name (default SimDevice)
  --agent-version TEXT   the agent version it reports (default 1.0.0-sim)
  --device-id TEXT       device id (default SIM-0000-0001)
  --discovery-reply TEXT answer discovery with this raw text instead of the JSON reply
  --no-discovery         do not answer discovery
  --screenshot FILE|DIR  the image /snapshot serves (a folder: its images in turn);
                         without it a 1080 x 2340 PNG is drawn
  --tree JSON            the node tree file the node API works on (default: a small built-in
                         tree)
  --home DIR             the device's file system root (default: a temporary folder, removed
                         at exit); device paths map into it, nothing outside is reachable
  --lua-memory-mb N      memory cap of a script's Lua state (default 128)
  --read-timeout-ms MS   time a client has to send a whole request, and the most an idle
                         connection stays open (default 15000)
  --exit-on-stdin-close  exit when standard input is closed
  --help                 show this text and exit
  --version              show the program's version and exit (with a value: as
                         --agent-version)

Faults, for tests (at most one of the first four):
  --stall-ms MS          read each request, then answer nothing for MS ms (0: never)
  --status CODE          answer every request with this HTTP status
  --garbage              answer bytes that are not HTTP
  --close-mid-reply      send part of a reply, then close
  --drop-websocket       close every log stream connection right after it opens

Control endpoints (HTTP, never affected by faults):
  POST /_sim/fault   {"mode":"none|stall|status|garbage|close","ms":N,"status":N,
                      "websocket":"drop|keep"}
  POST /_sim/log     body sent as one log stream message
  POST /_sim/burst   {"count":N,"rate":R} N messages (R per second, 0: full speed), then
                     {"type":"syslog","level":"info","message":"BURST_DONE N"}
  POST /_sim/ws_drop close every log stream connection
  GET  /_sim/actions the node actions recorded so far
  GET  /_sim/state   running, spawned, last_chunk, last_error, fault, log_clients
  POST /_sim/reset   no fault, no websocket drop, actions emptied

Scripts see the device home as their whole file system and load source text only (no
precompiled chunks). Requests a web page sends (an Origin other than the simulator's own, or
Sec-Fetch-Site other than same-origin or none) are refused with 403, control endpoints too.

/encript is NOT encryption: it answers "QRVSIM-NOT-ENCRYPTED", a line feed and the Base64
of the script's bytes, byte i XORed with (0x5A + 13 * i) mod 256.

Exit codes: 0 after SIGTERM or SIGINT, 2 for a bad command line, 3 when a port cannot be
bound (try another address), 1 for other start-up failures.
)";

} // namespace

QString SimOptions::help_text()
{
    return QString::fromUtf8(HELP);
}

std::optional<SimOptions> SimOptions::parse(const QStringList &arguments, QString *error,
                                            Info *info)
{
    QCommandLineParser parser;
    // In this mode a single dash also starts a long option, so -address works like --address.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption address(QStringLiteral("address"), {}, QStringLiteral("A"));
    const QCommandLineOption allow(QStringLiteral("allow-non-loopback"));
    const QCommandLineOption http_port(QStringLiteral("http-port"), {}, QStringLiteral("P"));
    const QCommandLineOption name(QStringLiteral("name"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption version(QStringLiteral("agent-version"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption device_id(QStringLiteral("device-id"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption reply(QStringLiteral("discovery-reply"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption no_discovery(QStringLiteral("no-discovery"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"), {}, QStringLiteral("PATH"));
    const QCommandLineOption tree(QStringLiteral("tree"), {}, QStringLiteral("JSON"));
    const QCommandLineOption home(QStringLiteral("home"), {}, QStringLiteral("DIR"));
    const QCommandLineOption memory(QStringLiteral("lua-memory-mb"), {}, QStringLiteral("N"));
    const QCommandLineOption read_timeout(QStringLiteral("read-timeout-ms"), {},
                                          QStringLiteral("MS"));
    const QCommandLineOption stdin_close(QStringLiteral("exit-on-stdin-close"));
    const QCommandLineOption stall(QStringLiteral("stall-ms"), {}, QStringLiteral("MS"));
    const QCommandLineOption status(QStringLiteral("status"), {}, QStringLiteral("CODE"));
    const QCommandLineOption garbage(QStringLiteral("garbage"));
    const QCommandLineOption close(QStringLiteral("close-mid-reply"));
    const QCommandLineOption drop(QStringLiteral("drop-websocket"));
    const QCommandLineOption help_option(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version_option(QStringLiteral("version"));
    // Every accepted option must be registered here; one given on the command line but left out
    // makes parse fail as unknown.
    parser.addOptions({address,      allow,        http_port,     name,   version, device_id,
                       reply,        no_discovery, screenshot,    tree,   home,    memory,
                       read_timeout, stdin_close,  stall,         status, garbage, close,
                       drop,         help_option,  version_option});
    // Scripts written before --version showed the program's version pass the agent version as
    // `--version TEXT`; a value after it still means that.
    QStringList args = arguments;
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if ((args[i] == QLatin1String("--version") || args[i] == QLatin1String("-version")) &&
            !args[i + 1].startsWith(QLatin1Char('-')))
            args[i] = QStringLiteral("--agent-version");
    }
    if (!parser.parse(args)) {
        *error = parser.errorText();
        // Unknown options and missing values end here with the parser's own message.
        return std::nullopt;
    }
    *info = parser.isSet(help_option)      ? Info::HELP
            : parser.isSet(version_option) ? Info::VERSION
                                           : Info::NONE;
    // Help and version skip every other check, so neither needs --address.
    if (*info != Info::NONE)
        return SimOptions();
    // Words that are not options are refused rather than ignored.
    if (!parser.positionalArguments().isEmpty()) {
        *error =
            QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    SimOptions options;
    // --address is checked only after positional arguments, so a stray word is reported first.
    if (!parser.isSet(address)) {
        *error = QStringLiteral("--address is required");
        return std::nullopt;
    }
    // Text that is not an address gives a null QHostAddress; IPv6 addresses, ::1 included, are
    // refused as well.
    options.address = QHostAddress(parser.value(address));
    if (options.address.isNull() || options.address.protocol() != QAbstractSocket::IPv4Protocol) {
        *error = QStringLiteral("--address needs an IPv4 address");
        return std::nullopt;
    }
    if (!options.address.isLoopback() && !parser.isSet(allow)) {
        *error = QStringLiteral("--address must lie in 127.0.0.0/8 (or add --allow-non-loopback)");
        return std::nullopt;
    }
    // An option not given leaves *out at its default and succeeds. toInt accepts whole numbers
    // only, so "1.5" or "12ab" fail; --http-port 70000 gives "--http-port must be a number from 1
    // to 65535".
    auto number = [&](const QCommandLineOption &option, int low, int high, int *out) {
        if (!parser.isSet(option))
            return true;
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (!ok || value < low || value > high) {
            *error = QStringLiteral("--%1 must be a number from %2 to %3")
                         .arg(option.names().first())
                         .arg(low)
                         .arg(high);
            return false;
        }
        *out = value;
        return true;
    };
    // The port goes through an int because the lambda writes ints; the 1..65535 range makes the
    // cast to quint16 lossless. Evaluation stops at the first bad option, so only its message is
    // reported.
    int port = options.identity.http_port;
    if (!number(http_port, 1, 65535, &port) || !number(memory, 1, 4096, &options.lua_memory_mb) ||
        !number(read_timeout, 100, 600000, &options.read_timeout_ms))
        return std::nullopt;
    options.identity.http_port = quint16(port);
    if (parser.isSet(name))
        options.identity.name = parser.value(name);
    if (parser.isSet(version))
        options.identity.version = parser.value(version);
    if (parser.isSet(device_id))
        options.identity.device_id = parser.value(device_id);
    // Whether the option was given is kept apart from its text, so being set never depends on what
    // the text holds.
    options.has_discovery_reply = parser.isSet(reply);
    options.discovery_reply = parser.value(reply);
    options.no_discovery = parser.isSet(no_discovery);
    // Options that were not given read as empty strings here.
    options.screenshot = parser.value(screenshot);
    options.tree = parser.value(tree);
    options.home = parser.value(home);
    options.exit_on_stdin_close = parser.isSet(stdin_close);
    options.drop_websocket = parser.isSet(drop);

    // The four agent faults exclude each other; --drop-websocket is separate and combines with any
    // of them.
    const int faults = int(parser.isSet(stall)) + int(parser.isSet(status)) +
                       int(parser.isSet(garbage)) + int(parser.isSet(close));
    // This runs before the fault values are validated, so "--status 42 --garbage" reports the
    // conflict, not the range.
    if (faults > 1) {
        *error = QStringLiteral("give at most one of --stall-ms, --status, --garbage, "
                                "--close-mid-reply");
        return std::nullopt;
    }
    if (parser.isSet(stall)) {
        options.fault.mode = SimFault::Mode::STALL;
        // The same range as the control endpoint's stall, where 0 means never answer.
        if (!number(stall, 0, SimFault::MAX_STALL_MS, &options.fault.ms))
            return std::nullopt;
    } else if (parser.isSet(status)) {
        options.fault.mode = SimFault::Mode::STATUS;
        // Codes outside 200..599 are refused, just as in SimFault::from_json.
        if (!number(status, 200, 599, &options.fault.status))
            return std::nullopt;
    } else if (parser.isSet(garbage)) {
        options.fault.mode = SimFault::Mode::GARBAGE;
    } else if (parser.isSet(close)) {
        options.fault.mode = SimFault::Mode::CLOSE;
    }
    // With no fault option the fault keeps its default mode, NONE.
    return options;
}
