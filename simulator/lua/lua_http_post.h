#pragma once

#include <QByteArray>
#include <QString>

class LuaArgs;
class ScriptContext;

// http.post(url, timeout, headers, body) for scripts: a real HTTP/1.1 POST, to loopback
// addresses only (the simulated device has no other network). `timeout` is in seconds,
// `headers` a JSON object text or a table. Returns the status, and the reply body; -1 and the
// reason when no reply came. Blocks the script's thread and gives way to a stop request.
class LuaHttpPost
{
public:
    static constexpr qint64 MAX_REPLY_BYTES = 16 * 1024 * 1024;

    struct Result
    {
        int status = -1;
        QByteArray body;
        bool stopped = false;
    };

    static Result run(LuaArgs &args, ScriptContext &context);
};
