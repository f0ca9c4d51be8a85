#pragma once

#include <QLoggingCategory>

// Diagnostics of the script API (console only, never the log panel).
Q_DECLARE_LOGGING_CATEGORY(lcLuaApi)
