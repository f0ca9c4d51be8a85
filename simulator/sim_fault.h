#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// How the simulated agent misbehaves towards agent requests (never towards /_sim/ ones).
struct SimFault
{
    enum class Mode
    {
        NONE,
        STALL,   // accept, read the request, answer nothing for `ms` (0: never), then answer
        STATUS,  // answer `status` (200..599) with a short body
        GARBAGE, // answer bytes that are not HTTP and close
        CLOSE    // send a head promising more body than follows, then close
    };

    Mode mode = Mode::NONE;
    int ms = 0;
    int status = 500;

    static constexpr int MAX_STALL_MS = 10 * 60 * 1000;

    // From the control endpoint's JSON; no value (and `error` set) for a malformed one.
    static std::optional<SimFault> from_json(const QJsonObject &object, QString *error);
    static QString mode_name(Mode mode);
};
