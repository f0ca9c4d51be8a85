/*
 * Defines the device link's logging categories, each named under qrv. for filter rules.
 */
#include "network/network_log.h"

Q_LOGGING_CATEGORY(lcDiscovery, "qrv.discovery")
Q_LOGGING_CATEGORY(lcDevice, "qrv.device")
Q_LOGGING_CATEGORY(lcNLog, "qrv.nlog")
Q_LOGGING_CATEGORY(lcSyslog, "qrv.syslog")
Q_LOGGING_CATEGORY(lcHttpService, "qrv.http_service")
