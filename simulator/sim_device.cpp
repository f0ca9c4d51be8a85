/*
 * Assembles and starts the simulated device. start prepares a home folder and loads the node tree
 * and the screenshot source. It then wires up the script host, the agent and control endpoints,
 * the HTTP server, discovery and the bridge, and binds their listeners on the chosen address last.
 * HTTP requests under /_sim/ go to the control endpoints and all other requests to the agent
 * endpoints. stop shuts down the script thread and the log stream, and the destructor calls it
 * again.
 */
#include "sim_device.h"

#include "agent_endpoints.h"
#include "bridge_protocol.h"
#include "bridge_service.h"
#include "control_endpoints.h"
#include "device_home.h"
#include "discovery_responder.h"
#include "log_stream_server.h"
#include "lua/lua_screen.h"
#include "node_tree.h"
#include "screenshot_source.h"
#include "script_host.h"
#include "sim_http_server.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

SimDevice::SimDevice(SimOptions options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    // The control endpoints are given a pointer to this member, and the HTTP server reads it
    // through its callback, rather than reading the options.
    m_fault = m_options.fault;
}

SimDevice::~SimDevice()
{
    stop();
}

QString SimDevice::home_root() const
{
    return m_home_root;
}

SimDevice::Failure SimDevice::start(QString *error)
{
    // Without a home option, a temporary folder is used, and the QTemporaryDir removes it when the
    // device is destroyed.
    if (m_options.home.isEmpty()) {
        m_temp_home = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                      QStringLiteral("/qrv-agent-sim-XXXXXX"));
        if (!m_temp_home->isValid()) {
            *error = QStringLiteral("cannot create a temporary home folder");
            return Failure::SETUP;
        }
        m_home_root = m_temp_home->path();
    } else {
        m_home_root = QDir(m_options.home).absolutePath();
        if (!QDir().mkpath(m_home_root)) {
            *error = QStringLiteral("cannot create the home folder %1").arg(m_home_root);
            return Failure::SETUP;
        }
    }
    const DeviceHome home(m_home_root);
    if (!home.prepare(error))
        return Failure::SETUP;

    // The built-in tree is the default; a tree file replaces it only on success, and a failure
    // ends start.
    auto tree = std::make_shared<NodeTree>(NodeTree::built_in());
    if (!m_options.tree.isEmpty() && !NodeTree::load_file(m_options.tree, tree.get(), error))
        return Failure::SETUP;
    m_screenshots = std::make_unique<ScreenshotSource>();
    if (!m_screenshots->open(m_options.screenshot, *tree, m_options.identity.name, error))
        return Failure::SETUP;
    // The screen hook captures the raw pointer owned by m_screenshots.
    lua_screen::set_source([shots = m_screenshots.get()] { return shots->current_image(); });

    m_stream = std::make_unique<LogStreamServer>();
    m_stream->set_drop_new(m_options.drop_websocket);
    LogStreamServer *stream = m_stream.get();
    m_scripts = new ScriptHost(
        home, tree, &m_actions,
        [stream](const QString &type, const QString &level, const QString &message) {
            stream->post_entry(type, level, message);
        },
        std::size_t(m_options.lua_memory_mb) * 1024 * 1024, this);
    m_agent = new AgentEndpoints(m_options.identity, home, m_screenshots.get(), m_scripts, this);
    m_control = std::make_unique<ControlEndpoints>(&m_fault, stream, &m_actions, m_scripts);
    m_http = new SimHttpServer(
        [this](const HttpRequestReader &request, SimResponder respond) {
            if (request.path().startsWith("/_sim/"))
                respond(m_control->handle(request));
            else
                m_agent->handle(request, respond);
        },
        [this] { return m_fault; }, m_options.read_timeout_ms, this);

    // A reply given in the options is sent as it stands; otherwise a compact JSON object of port,
    // name, version and device id is built.
    QByteArray reply = m_options.discovery_reply.toUtf8();
    if (!m_options.has_discovery_reply) {
        const QJsonObject object{{QStringLiteral("port"), m_options.identity.http_port},
                                 {QStringLiteral("name"), m_options.identity.name},
                                 {QStringLiteral("version"), m_options.identity.version},
                                 {QStringLiteral("deviceid"), m_options.identity.device_id}};
        reply = QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    m_discovery = new DiscoveryResponder(reply, m_options.no_discovery, this);
    m_bridge = new BridgeService(home, m_options.identity.name, this);

    const QHostAddress &address = m_options.address;
    // The listeners bind in this order; the first failure skips the rest and leaves its message in
    // error.
    if (!m_discovery->listen(address, DiscoveryResponder::PORT, error) ||
        !m_http->listen(address, m_options.identity.http_port, error) ||
        !m_stream->start(address, LogStreamServer::PORT, error) ||
        !m_bridge->listen(address, bridge_protocol::PORT, error))
        return Failure::BIND;
    return Failure::NONE;
}

void SimDevice::stop()
{
    // Both checks let stop run after start failed early, or a second time from the destructor.
    if (m_scripts)
        m_scripts->shutdown();
    if (m_stream)
        m_stream->stop();
}
