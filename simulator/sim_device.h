#pragma once

#include "action_log.h"
#include "sim_fault.h"
#include "sim_options.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

class AgentEndpoints;
class BridgeService;
class ControlEndpoints;
class DiscoveryResponder;
class LogStreamServer;
class ScreenshotSource;
class ScriptHost;
class SimHttpServer;

// One simulated device: discovery, the HTTP API with its control endpoints, the log stream,
// the debug bridge's transport and the script host, all at one loopback address.
class SimDevice : public QObject
{
    Q_OBJECT

public:
    enum class Failure
    {
        NONE,
        SETUP, // home, screenshot or tree could not be prepared
        BIND   // a port could not be bound
    };

    explicit SimDevice(SimOptions options, QObject *parent = nullptr);
    ~SimDevice() override;

    // Prepares everything and listens; on failure `error` says why.
    Failure start(QString *error);
    void stop();

    QString home_root() const;

private:
    SimOptions m_options;
    std::unique_ptr<QTemporaryDir> m_temp_home;
    QString m_home_root;
    SimFault m_fault;
    ActionLog m_actions;
    std::unique_ptr<ScreenshotSource> m_screenshots;
    std::unique_ptr<LogStreamServer> m_stream;
    std::unique_ptr<ControlEndpoints> m_control;
    ScriptHost *m_scripts = nullptr;
    AgentEndpoints *m_agent = nullptr;
    SimHttpServer *m_http = nullptr;
    DiscoveryResponder *m_discovery = nullptr;
    BridgeService *m_bridge = nullptr;
};
