#pragma once

#include <QLoggingCategory>

// Diagnostics of the Lua host (console only).
Q_DECLARE_LOGGING_CATEGORY(lcLua)
