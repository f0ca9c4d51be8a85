#pragma once

#include "sim_fault.h"
#include "network/http_request_reader.h"
#include "sim_http_response.h"

#include <functional>

class ActionLog;
class LogStreamServer;
class ScriptHost;

// The simulator's own endpoints under /_sim/, for tests and benchmarks: faults, log messages
// and bursts, dropping the log stream, the recorded node actions and the device state.
class ControlEndpoints
{
public:
    ControlEndpoints(SimFault *fault, LogStreamServer *stream, ActionLog *actions,
                     ScriptHost *scripts);

    SimHttpResponse handle(const HttpRequestReader &request);

private:
    SimHttpResponse set_fault(const HttpRequestReader &request);
    SimHttpResponse burst(const HttpRequestReader &request);
    SimHttpResponse state() const;

    SimFault *m_fault;
    LogStreamServer *m_stream;
    ActionLog *m_actions;
    ScriptHost *m_scripts;
};
