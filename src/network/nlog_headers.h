#pragma once

#include <QString>

// The two one-line Lua headers sent in front of a script in the "injection" log mode. Run on
// the device, they redirect nLog and print to the desktop's nLog server at ip:port.
namespace nlog_headers {

QString nlog_header(const QString &ip, int port);
QString print_header(const QString &ip, int port);

} // namespace nlog_headers
