/*
 * Turns the control endpoint's JSON into a SimFault and names a mode back as text. from_json
 * checks the mode first, then validates only the member that mode uses, so members meant for other
 * modes are ignored and keep their defaults.
 */
#include "sim_fault.h"

std::optional<SimFault> SimFault::from_json(const QJsonObject &object, QString *error)
{
    SimFault fault;
    const QString mode = object.value(QStringLiteral("mode")).toString();
    // Mode names match exactly and case-sensitively; a missing or non-string "mode" reads as an
    // empty string and is refused.
    if (mode == QLatin1String("none"))
        fault.mode = Mode::NONE;
    else if (mode == QLatin1String("stall"))
        fault.mode = Mode::STALL;
    else if (mode == QLatin1String("status"))
        fault.mode = Mode::STATUS;
    else if (mode == QLatin1String("garbage"))
        fault.mode = Mode::GARBAGE;
    else if (mode == QLatin1String("close"))
        fault.mode = Mode::CLOSE;
    else {
        *error = QStringLiteral("mode must be none, stall, status, garbage or close");
        return std::nullopt;
    }
    // Each mode reads only its own member.
    if (fault.mode == Mode::STALL) {
        // A missing or non-numeric "ms" gives 0, which stalls forever; the range is checked on the
        // double before the cast, so 1e12 is refused instead of overflowing int, and 2.7 becomes
        // 2.
        const double ms = object.value(QStringLiteral("ms")).toDouble(0);
        if (ms < 0 || ms > MAX_STALL_MS) {
            *error = QStringLiteral("ms must be 0..%1").arg(MAX_STALL_MS);
            return std::nullopt;
        }
        fault.ms = int(ms);
    }
    if (fault.mode == Mode::STATUS) {
        const double status = object.value(QStringLiteral("status")).toDouble(500);
        if (status < 200 || status > 599) {
            *error = QStringLiteral("status must be 200..599");
            return std::nullopt;
        }
        fault.status = int(status);
    }
    return fault;
}

QString SimFault::mode_name(Mode mode)
{
    switch (mode) {
    case Mode::NONE:
        return QStringLiteral("none");
    case Mode::STALL:
        return QStringLiteral("stall");
    case Mode::STATUS:
        return QStringLiteral("status");
    case Mode::GARBAGE:
        return QStringLiteral("garbage");
    case Mode::CLOSE:
        return QStringLiteral("close");
    }
    return {};
}
