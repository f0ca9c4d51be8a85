// The process-wide device-link services, each made on first use.
#include "network/network_services.h"

#include "network/device_client.h"
#include "network/device_finder.h"
#include "network/lazy_service.h"
#include "network/nlog_server.h"
#include "network/syslog_client.h"

namespace {
LazyService<DeviceClient> device_client;
LazyService<DeviceFinder> device_finder;
LazyService<NLogServer> nlog_server;
LazyService<SyslogClient> syslog_client;
} // namespace

DeviceClient &get_device_client()
{
    return device_client.get();
}

DeviceFinder &get_device_finder()
{
    return device_finder.get();
}

NLogServer &get_nlog_server()
{
    return nlog_server.get();
}

SyslogClient &get_syslog_client()
{
    return syslog_client.get();
}

void stop_network_services()
{
    if (NLogServer *server = nlog_server.existing())
        server->stop();
    if (SyslogClient *client = syslog_client.existing())
        client->disconnect();
    if (DeviceFinder *finder = device_finder.existing())
        finder->stop_discovery();
    // A device call still waiting (a stop sent as the window closed, an encryption) must not
    // outlive the application object.
    if (DeviceClient *client = device_client.existing())
        client->cancel_calls();
}
