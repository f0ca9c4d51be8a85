// The script endpoints of the device client.
#include "core/lua_api/string_helpers.h"
#include "network/device_client.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

using blocking_http::Result;

namespace {

// The content type for raw script bodies sent to /spawn, /encript and /upload.
const QByteArray OCTET_STREAM = QByteArrayLiteral("application/octet-stream");

// A header value must stay on its line.
bool has_control_characters(const QString &text)
{
    // Each UTF-16 unit is checked, so tab, CR and LF (all below 0x20) and DEL count: "a\nb" gives
    // true, while "a b" gives false.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

// Transport failures come first through call_failure. A 200 body that is not JSON succeeds with
// its text as data, for example a plain "ok". A JSON reply succeeds only with a numeric code of 0.
// {"code":1,"message":"busy"} fails with "busy", and {"code":"0"} fails with fallback_error
// because the string is not a double. A JSON value that is not an object has no code and also
// fails with fallback_error.
DeviceResponse DeviceClient::coded_response(const std::optional<Result> &result,
                                            const QString &fallback_error)
{
    if (std::optional<DeviceResponse> failed = call_failure(result))
        return *failed;
    const std::optional<QJsonValue> json = device_reply::json(result->body);
    if (!json)
        return DeviceResponse::ok(QString::fromUtf8(result->body));
    const QJsonValue code = json->toObject().value(QStringLiteral("code"));
    if (code.isDouble() && code.toDouble() == 0)
        return DeviceResponse::ok(json->toVariant());
    const QString message = device_reply::text_member(*json, QStringLiteral("message"));
    return DeviceResponse::failure(message.isEmpty() ? fallback_error : message);
}

// The code goes out as the raw UTF-8 body under the general call time-out, and the reply is judged
// by coded_response.
DeviceResponse DeviceClient::spawn_script(const QString &code)
{
    return coded_response(call("POST", QStringLiteral("/spawn"), timeouts().call, code.toUtf8(),
                               {{"Content-Type", OCTET_STREAM}}),
                          QStringLiteral("Unknown error"));
}

DeviceResponse DeviceClient::_upload_script_file(const QString &code, const QString &name)
{
    return upload_script_file(code, name, {});
}

// The name is always placed under lua/scripts/, and the code is sent as base64 of its UTF-8 bytes
// inside JSON. `cancelled` is passed on to call() so a run's gate can end the wait.
DeviceResponse DeviceClient::upload_script_file(const QString &code, const QString &name,
                                                const std::function<bool()> &cancelled)
{
    const QJsonObject body{
        {QStringLiteral("filename"), QStringLiteral("lua/scripts/") + name},
        {QStringLiteral("data"), QString::fromLatin1(code.toUtf8().toBase64())}};
    return coded_response(call("POST", QStringLiteral("/write_file"), timeouts().call,
                               QJsonDocument(body).toJson(QJsonDocument::Compact),
                               {{"Content-Type", "application/json"}}, cancelled),
                          QStringLiteral("Upload failed"));
}

// An unknown state counts as not running.
bool DeviceClient::is_script_running()
{
    return script_running_state().value_or(false);
}

std::optional<bool> DeviceClient::script_running_state()
{
    return running_state({});
}

// There is no value when the client is not connected, the device gave no answer, the status is not
// 200 or the body is not JSON. Any other JSON counts as a known state. Only data.running being
// JSON true gives true, so a missing member or the string "true" gives false.
std::optional<bool> DeviceClient::running_state(const std::function<bool()> &cancelled)
{
    const std::optional<Result> result =
        call("GET", QStringLiteral("/is_running"), timeouts().is_running, {}, {}, cancelled);
    if (!result || !result->ok())
        return std::nullopt;
    const std::optional<QJsonValue> json = device_reply::json(result->body);
    if (!json)
        return std::nullopt;
    const QJsonValue running =
        json->toObject().value(QStringLiteral("data")).toObject().value(QStringLiteral("running"));
    return running.isBool() && running.toBool();
}

// The path must be set successfully before /runLua is asked for. A failed set is returned as it
// is, and nothing is run.
DeviceResponse DeviceClient::run_script(const QString &path)
{
    const DeviceResponse set = _post(QStringLiteral("/setLuaPath"), {{QStringLiteral("path"), path}});
    if (!set.success)
        return set;
    return _get(QStringLiteral("/runLua"));
}

DeviceResponse DeviceClient::stop_script()
{
    return _get(QStringLiteral("/stopLua"));
}

// This bypasses call(). It checks the connection itself and hands exchange() only the path and
// base_url(). The whole file is read into memory and sent as a multipart form with a file part and
// a path part. After a 200 the reply must be JSON.
DeviceResponse DeviceClient::upload_file(const QString &local_path, const QString &remote_path)
{
    if (!is_connected())
        return DeviceResponse::failure(NOT_CONNECTED);
    QFile file(local_path);
    if (!file.open(QIODevice::ReadOnly))
        return DeviceResponse::failure(QStringLiteral("无法读取文件: %1").arg(file.errorString()));
    blocking_http::Request request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("/upload"));
    request.timeout_ms = timeouts().call;
    request.form = {{"file", QFileInfo(local_path).fileName().toUtf8(), file.readAll()},
                    {"path", QByteArray(), remote_path.toUtf8()}};
    const Result result = exchange(request, base_url());
    if (std::optional<DeviceResponse> failed = call_failure(result))
        return *failed;
    const std::optional<QJsonValue> json = device_reply::json(result.body);
    if (!json)
        return DeviceResponse::failure(QStringLiteral("设备回复不是 JSON"));
    return DeviceResponse::ok(json->toVariant());
}

// Any 200 reply counts, and its bytes are returned unparsed. The longer encrypt time-out applies.
// `error` is written only on failure and may be null.
std::optional<QByteArray> DeviceClient::encrypt_script(const QString &code, QString *error)
{
    const std::optional<Result> result = call("POST", QStringLiteral("/encript"),
                                              timeouts().encrypt, code.toUtf8(),
                                              {{"Content-Type", OCTET_STREAM}});
    if (std::optional<DeviceResponse> failed = call_failure(result)) {
        if (error)
            *error = failed->error;
        return std::nullopt;
    }
    return result->body;
}

// Each transport failure gets its own text. A 200 body that is not JSON, or JSON with a numeric
// code of 0, passes. Otherwise detail is preferred over message, so
// {"code":1,"detail":"x","message":"y"} gives (false, "x").
std::pair<bool, QString> DeviceClient::check_syntax(const QString &code)
{
    const std::optional<Result> result =
        call("POST", QStringLiteral("/check_syntax"), timeouts().check_syntax, code.toUtf8());
    if (!result)
        return {false, NOT_CONNECTED};
    if (!result->answered())
        return {false, QStringLiteral("无法连接到设备: ") + result->error};
    if (result->status != 200)
        return {false, QStringLiteral("请求失败")};
    const std::optional<QJsonValue> json = device_reply::json(result->body);
    if (!json)
        return {true, QString()};
    const QJsonValue status = json->toObject().value(QStringLiteral("code"));
    if (status.isDouble() && status.toDouble() == 0)
        return {true, QString()};
    QString message = device_reply::text_member(*json, QStringLiteral("detail"));
    if (message.isEmpty())
        message = device_reply::text_member(*json, QStringLiteral("message"));
    return {false, message.isEmpty() ? QStringLiteral("未知错误") : message};
}

// The reply body is ignored, and any 200 succeeds without data.
DeviceResponse DeviceClient::recycle_script()
{
    if (std::optional<DeviceResponse> failed =
            call_failure(call("POST", QStringLiteral("/recycle"), timeouts().call)))
        return *failed;
    return DeviceResponse::ok();
}

DeviceResponse DeviceClient::get_device_info()
{
    return _get(QStringLiteral("/deviceinfo"));
}

// The name travels in a header rather than in JSON, so control characters are refused before
// anything is sent. Success needs status 200 and a trimmed body equal to "ok" or containing the
// exact text "code":0. {"code":0} passes but {"code": 0} does not. An answered failure carries the
// reply text, which can be empty.
DeviceResponse DeviceClient::_upload_content(const QString &code, const QString &name)
{
    if (has_control_characters(name))
        return DeviceResponse::failure(QStringLiteral("文件名含有控制字符"));
    const std::optional<Result> result = call(
        "POST", QStringLiteral("/upload"), timeouts().call, code.toUtf8(),
        {{"filename", name.toUtf8()}, {"path", "/"}, {"root", "lua"}, {"Content-Type", OCTET_STREAM}});
    if (!result)
        return DeviceResponse::failure(NOT_CONNECTED);
    if (!result->answered())
        return DeviceResponse::failure(result->error);
    const QString text = QString::fromUtf8(result->body).trimmed();
    if (result->status == 200 &&
        (text == QLatin1String("ok") || text.contains(QLatin1String("\"code\":0"))))
        return DeviceResponse::ok(text);
    return DeviceResponse::failure(text);
}

// VYK_HOME_PATH keeps any value it already has and takes the default only when it is nil. The file
// name goes through escape_lua_string so that a quote in it cannot end the Lua string. For "a.lua"
// the statement ends with dofile(VYK_HOME_PATH.."/lua/scripts/a.lua").
QString DeviceClient::start_command(const QString &file_name)
{
    return QStringLiteral("VYK_HOME_PATH = VYK_HOME_PATH or \"/var/mobile/Media/7lumens\" "
                          "dofile(VYK_HOME_PATH..\"/lua/scripts/") +
           string_helpers::escape_lua_string(file_name) + QStringLiteral("\")");
}

DeviceResponse DeviceClient::run_script_content(const QString &code, const QString &filename,
                                                const QString &injection, RunGate *gate)
{
    if (!is_connected())
        return DeviceResponse::failure(NOT_CONNECTED);
    // An empty filename falls back to TEMP_SCRIPT_NAME.
    const QString name = filename.isEmpty() ? TEMP_SCRIPT_NAME : filename;
    // A stop that comes first ends the calls before the spawn, and the spawn never goes out.
    const std::function<bool()> abandoned = [gate] { return gate && gate->abandoned(); };
    // Only a known running state refuses the run. A device whose state is unknown gets past this
    // check and meets the upload.
    if (running_state(abandoned).value_or(false))
        return DeviceResponse::failure(QStringLiteral("设备上有脚本正在运行，请先停止"));
    // The state call may have ended because the gate was abandoned. Checking again here keeps that
    // from passing as "not running".
    if (abandoned())
        return DeviceResponse::failure(RUN_ABANDONED);
    const DeviceResponse upload = upload_script_file(code, name, abandoned);
    // Abandonment is checked before upload.success, so a cancelled upload reports RUN_ABANDONED
    // rather than its own error.
    if (abandoned())
        return DeviceResponse::failure(RUN_ABANDONED);
    if (!upload.success)
        return upload;
    // claim_spawn is reached only after a successful upload, and once per run.
    if (gate && !gate->claim_spawn())
        return DeviceResponse::failure(RUN_ABANDONED);
    // The header runs in the spawned chunk, never in the uploaded file, so the script's line
    // numbers stay those of the editor.
    const QString command = start_command(name);
    // With injection "X" and name "t.lua", the chunk is "X sys.msleep(1) " followed by
    // start_command("t.lua").
    const QString chunk = injection.isEmpty()
                              ? command
                              : injection + QStringLiteral(" sys.msleep(1) ") + command;
    return spawn_script(chunk);
}
