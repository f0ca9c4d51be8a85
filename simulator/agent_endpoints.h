#pragma once

#include "device_home.h"
#include "screenshot_source.h"
#include "network/http_request_reader.h"
#include "sim_http_response.h"
#include "sim_identity.h"

#include <QObject>

class ScriptHost;

// The agent's HTTP API: /deviceid, /snapshot, /write_file, /spawn, /is_running, /setLuaPath,
// /runLua, /stopLua, /upload (multipart, or the body with filename/path/root headers),
// /encript, /check_syntax, /recycle, /deviceinfo. Requests the agent cannot act on get status
// 200 with a non-zero `code` and a `message`; bodies it cannot read get 400.
class AgentEndpoints : public QObject
{
    Q_OBJECT

public:
    // Waiting for a stopped script before /stopLua answers anyway.
    static constexpr int STOP_WAIT_MS = 3000;
    static constexpr qint64 MAX_SCRIPT_BYTES = 16 * 1024 * 1024;

    AgentEndpoints(SimIdentity identity, DeviceHome home, ScreenshotSource *screenshots,
                   ScriptHost *scripts, QObject *parent = nullptr);

    void handle(const HttpRequestReader &request, const SimResponder &respond);

private:
    SimHttpResponse write_file(const HttpRequestReader &request);
    SimHttpResponse spawn(const QByteArray &code, const QByteArray &chunk_name);
    SimHttpResponse set_lua_path(const HttpRequestReader &request);
    SimHttpResponse run_lua();
    void stop_lua(const SimResponder &respond);
    SimHttpResponse upload(const HttpRequestReader &request);
    SimHttpResponse upload_content(const HttpRequestReader &request);
    SimHttpResponse check_syntax(const QByteArray &code);
    SimHttpResponse snapshot();
    SimHttpResponse device_info() const;
    // Stores `bytes` at a device path; an agent answer either way.
    SimHttpResponse store(const QString &device_path, const QByteArray &bytes);

    SimIdentity m_identity;
    DeviceHome m_home;
    ScreenshotSource *m_screenshots;
    ScriptHost *m_scripts;
    QString m_lua_path;
};
