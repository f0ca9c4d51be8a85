#pragma once

#include <QLoggingCategory>

// Diagnostics of the device link; never shown in the window.
Q_DECLARE_LOGGING_CATEGORY(lcDiscovery)
Q_DECLARE_LOGGING_CATEGORY(lcDevice)
Q_DECLARE_LOGGING_CATEGORY(lcNLog)
Q_DECLARE_LOGGING_CATEGORY(lcSyslog)
Q_DECLARE_LOGGING_CATEGORY(lcHttpService)
