#pragma once

#include "core/screen_match/check_verdict.h"

#include <QByteArray>
#include <QString>

#include <optional>

// A check run on the device: a chunk that runs the check body once in protected mode and reports
// its first two results through the device's log (nLog, or print where there is none) as one
// line the desk reads back, so the device's verdict follows the same rules as the desk's.
namespace device_check_chunk {

// Report lines start with this, then "<token>|".
inline constexpr char MARKER[] = "QRVCHECK|";

// The chunk for a check body (a function body, as check_snippet::to_body makes) and a token that
// tells this run's report from any other.
QString build(const QByteArray &body, const QString &token);

struct Report
{
    QString token;
    screen_match::CheckVerdict verdict;
};
// The report in a log line, or no value when the line is not one.
std::optional<Report> parse(const QString &line);

} // namespace device_check_chunk
